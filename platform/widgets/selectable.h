#pragma once
// Controls that take a press: buttons and toggles, with their bindings to methods of scene objects.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/node.h"
#include "platform/widgets/pointer_event.h"

namespace th {

// A persistent call set in a scene file: a method by name on a component of target, with a fixed
// argument. In files: {"target": "#menu", "component": "MenuPanels", "method": "open", "arg": "object",
// "object": "#pausePanel"}; "arg" is none (the default), int, float, string, bool or
// object, and the value sits under that name.
struct CallBinding {
    Ref<Node> target;
    std::string component;  // type name (or a base type's); empty: the first component that has the method
    std::string method;
    std::string arg = "none";
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    bool boolValue = false;
    Ref<Node> objectValue;

    static void describe(StructBuilder<CallBinding>& s);
};

// What is wrong with a binding, as a load error; empty when target, component, method and argument fit.
std::string checkBinding(const CallBinding& b);
// Calls the bound method through World::callMethod; false, with a log line, when it does not resolve
// (the target may have been destroyed since the scene loaded).
bool invokeBinding(const CallBinding& b);

// The part buttons and toggles share: interactable, a colour tint on the target graphic by state.
class Selectable : public Component, public PointerHandler {
    TH_COMPONENT(Selectable, Component)
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    bool pressed() const { return pressCount_ > 0; }

    Ref<Node> targetGraphic;  // the image tinted; empty: the image on this node
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void onEnable() override { applyTint(); }
    void onDisable() override;
    void onPointerDown(const PointerEvent&) override;
    void onPointerUp(const PointerEvent&) override;

protected:
    void applyTint();
    bool interactable_ = true;
    int pressCount_ = 0;  // pointers down on the control
};

class Button : public Selectable {
    TH_COMPONENT(Button, Selectable)
public:
    std::vector<CallBinding> onClick;  // run in order on each click, before the code listeners

    using ListenerId = std::uint64_t;
    // A listener whose owner may go before the button removes itself with the id when it goes.
    ListenerId addListener(std::function<void()> fn) {
        listeners_.emplace_back(++lastListener_, std::move(fn));
        return lastListener_;
    }
    void removeListener(ListenerId id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    // What a click does: the bindings, then the listeners. Nothing while not interactable or not shown.
    void click();

    void onPointerClick(const PointerEvent&) override { click(); }
    std::string validate() const override;

private:
    std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
    ListenerId lastListener_ = 0;
};

// Listeners an owner that is not a component (a dialog presenter, an overlay) puts on buttons that may
// outlive it: they are taken off when it goes, so no click ever reaches it afterwards.
class ButtonListeners {
public:
    ButtonListeners() = default;
    ~ButtonListeners() { clear(); }
    ButtonListeners(const ButtonListeners&) = delete;
    ButtonListeners& operator=(const ButtonListeners&) = delete;

    void add(Button& button, std::function<void()> fn) {
        added_.emplace_back(&button, button.addListener(std::move(fn)));
    }
    void clear() {
        for (auto& [button, id] : added_)
            if (Button* b = button.get()) b->removeListener(id);
        added_.clear();
    }

private:
    std::vector<std::pair<Ref<Button>, Button::ListenerId>> added_;
};

// A check box: a press flips isOn; the graphic is shown exactly while it is on. The value-changed
// bindings and listeners run exactly once per change, whoever makes it.
class Toggle : public Selectable {
    TH_COMPONENT(Toggle, Selectable)
public:
    Ref<Node> graphic;
    std::vector<CallBinding> onValueChanged;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void addListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    void awake() override { showGraphic(); }
    void onPointerClick(const PointerEvent&) override;
    std::string validate() const override;

private:
    void showGraphic();
    bool isOn_ = false;
    std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace th
