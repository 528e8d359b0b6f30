/*
 * Turns calls stored as names with a fixed argument into method calls on components, and runs the
 * press, tint and change behaviour of buttons and toggles. The check and the invocation go through
 * the same lookup, so both refuse a binding for the same reasons and with the same message.
 * Pointer events change a press count or the on state, and the tint or the graphic is then brought
 * in line. Bindings run before the listeners added by code, and both loops allow for a call that
 * changes the lists they walk.
 */
#include "platform/widgets/selectable.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/widgets/graphic.h"

namespace th {

namespace {

// Copies only the value field that the kind names, so values left under other names are ignored.
// An unknown kind gives false and leaves out as it was.
bool bindingArg(const CallBinding& b, CallArg& out) {
    if (b.arg == "none")
        out = std::monostate{};
    else if (b.arg == "int")
        out = b.intValue;
    else if (b.arg == "float")
        out = b.floatValue;
    else if (b.arg == "string")
        out = b.stringValue;
    else if (b.arg == "bool")
        out = b.boolValue;
    else if (b.arg == "object")
        out = b.objectValue;
    else
        return false;
    return true;
}

// The component a binding calls, or null with the reason in error.
Component* resolve(const CallBinding& b, CallArg& arg, std::string& error) {
    Node* target = b.target.get();
    // In these returns the comma operator stores the reason first and then yields the null. The
    // target is tested first because the later messages use its path.
    if (!target) return error = "binding of \"" + b.method + "\" has no target", nullptr;
    if (b.method.empty()) return error = "binding on " + target->path() + " names no method", nullptr;
    if (!bindingArg(b, arg))
        return error = "binding of \"" + b.method + "\": unknown argument kind \"" + b.arg +
                       "\" (none, int, float, string, bool, object)",
               nullptr;
    Component* found = nullptr;
    if (!b.component.empty()) {
        const TypeInfo* type = TypeRegistry::find(b.component);
        if (!type) return error = "binding names unknown component type \"" + b.component + "\"", nullptr;
        found = findComponentOfType(target, *type);
        if (!found) return error = target->path() + " has no " + b.component, nullptr;
        // The method is looked up on the type of the component found, which can be more derived
        // than the type the binding names.
        if (!found->type().findMethod(b.method))
            return error = b.component + " has no method \"" + b.method + "\"", nullptr;
    } else {
        // The first component with the method is taken for good: if its argument kind does not
        // fit, the binding fails below and later components are not tried.
        for (const auto& c : target->components())
            if (c->type().findMethod(b.method)) {
                found = c.get();
                break;
            }
        if (!found)
            return error = target->path() + " has no component with a method \"" + b.method + "\"", nullptr;
    }
    const MethodInfo* m = found->type().findMethod(b.method);
    if (!argFits(m->arg, arg))
        return error = found->type().name + "." + b.method + " takes " + argKindName(m->arg) +
                       ", the binding gives " + b.arg,
               nullptr;
    return found;
}

// Stops at the first binding that fails and puts its place in front: with a bad second entry the
// result starts with "onClick[1]: ".
std::string checkAll(const std::vector<CallBinding>& list, const char* what) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (std::string err = checkBinding(list[i]); !err.empty())
            return std::string(what) + "[" + std::to_string(i) + "]: " + err;
    return {};
}

}  // namespace

void CallBinding::describe(StructBuilder<CallBinding>& s) {
    s.field("target", &CallBinding::target)
        .field("component", &CallBinding::component)
        .field("method", &CallBinding::method)
        .field("arg", &CallBinding::arg)
        .field("int", &CallBinding::intValue)
        .field("float", &CallBinding::floatValue)
        .field("string", &CallBinding::stringValue)
        .field("bool", &CallBinding::boolValue)
        .field("object", &CallBinding::objectValue);
}

std::string checkBinding(const CallBinding& b) {
    CallArg arg;
    std::string error;
    resolve(b, arg, error);
    return error;
}

// The names are resolved again on each call and nothing is kept between calls, so components added
// to or removed from the target in the meantime are taken into account.
bool invokeBinding(const CallBinding& b) {
    CallArg arg;
    std::string error;
    Component* c = resolve(b, arg, error);
    if (!c) {
        Log::warn(error);
        return false;
    }
    return World::callMethod(*c, b.method, arg);
}

TH_DEFINE_TYPE(Selectable) {
    t.field("interactable", &Selectable::interactable_)
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor);
}

void Selectable::setInteractable(bool on) {
    interactable_ = on;
    // Held presses are forgotten, so a control switched back on under a finger shows its normal
    // colour until the next press.
    if (!on) pressCount_ = 0;
    applyTint();
}

void Selectable::onDisable() {
    pressCount_ = 0;
    applyTint();
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (!interactable_) return;
    ++pressCount_;
    applyTint();
}

void Selectable::onPointerUp(const PointerEvent&) {
    // A release can arrive after the count was reset by disabling. Without the guard it would go
    // to -1, and the next press would only bring it to 0, which reads as not pressed. With two
    // pointers down, the first release leaves 1 and the control stays pressed.
    if (pressCount_ > 0) --pressCount_;
    applyTint();
}

// Not interactable wins over pressed. When targetGraphic is set but has no UiImage nothing is
// tinted; the image on this node is no fallback then.
void Selectable::applyTint() {
    Node* n = targetGraphic ? targetGraphic.get() : node();
    if (!n) return;
    auto* g = componentOf<UiImage>(*n);
    if (!g) return;
    g->setTint(!interactable_ ? disabledColor : pressed() ? pressedColor : normalColor);
}

TH_DEFINE_TYPE(Button) { t.field("onClick", &Button::onClick).method("click", &Button::click); }

void Button::click() {
    if (!interactable_ || !isActiveAndEnabled()) return;
    // A call may add listeners or bindings; those take part from the next click on. One it removes is
    // not called.
    std::size_t bindings = onClick.size();
    const ListenerId last = lastListener_;
    for (std::size_t i = 0; i < bindings && i < onClick.size(); ++i) invokeBinding(onClick[i]);
    // Ids grow with each listener added, so next and last bound the walk, and searching afresh
    // each round survives changes to the vector. With ids 1, 2, 3, if listener 1 removes 2 and
    // adds 4, the walk goes on to 3 and stops, as 4 is above last.
    for (ListenerId next = 0;;) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [&](const auto& l) { return l.first > next && l.first <= last; });
        if (it == listeners_.end()) break;
        next = it->first;
        auto fn = it->second;  // a listener may clear the list while it runs
        if (fn) fn();
    }
}

std::string Button::validate() const { return checkAll(onClick, "onClick"); }

TH_DEFINE_TYPE(Toggle) {
    // The field is the member itself, so a value written through it runs no listeners; awake
    // brings the graphic in step.
    t.field("isOn", &Toggle::isOn_)
        .field("graphic", &Toggle::graphic)
        .field("onValueChanged", &Toggle::onValueChanged)
        .method("setIsOn", &Toggle::setIsOn);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showGraphic();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // State and graphic change before the first call, so a callback that reads isOn sees the new
    // value, and one that sets the same value again returns at once.
    setIsOnWithoutNotify(on);
    std::size_t bindings = onValueChanged.size(), listeners = listeners_.size();
    for (std::size_t i = 0; i < bindings && i < onValueChanged.size(); ++i) invokeBinding(onValueChanged[i]);
    for (std::size_t i = 0; i < listeners && i < listeners_.size(); ++i) {
        // The copy keeps the function alive if it clears or grows the list while running.
        auto fn = listeners_[i];
        if (fn) fn(isOn_);
    }
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (interactable_ && isActiveAndEnabled()) setIsOn(!isOn_);
}

void Toggle::showGraphic() {
    if (Node* g = graphic.get(); g && g->activeSelf() != isOn_) g->setActive(isOn_);
}

std::string Toggle::validate() const { return checkAll(onValueChanged, "onValueChanged"); }

}  // namespace th
