/*
 * Lets a test drive widgets by touch and read back what happened. The touch helpers feed Input and
 * then run a world frame, so the UI system handles the phase before the helper returns. Components
 * on the boxes append what reaches them to a list of strings, which keeps the order of calls
 * across several nodes.
 */
#pragma once
// A world with input and the UI system, a canvas, and helpers to place boxes and touch them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/joystick.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"

namespace th::test {

// Writes "<name>:<hook>#<pointer>" for each pointer hook it gets.
class Recorder : public Component, public PointerHandler {
    TH_COMPONENT(Recorder, Component)
public:
    // Borrowed, not owned; with null the hooks are still taken but nothing is written.
    std::vector<std::string>* log = nullptr;
    std::string name = "r";
    bool drags = false;

    bool takesDrag() const override { return drags; }
    void onPointerDown(const PointerEvent& e) override { add("down", e); }
    void onPointerUp(const PointerEvent& e) override { add("up", e); }
    void onPointerClick(const PointerEvent& e) override { add("click", e); }
    void onDrag(const PointerEvent& e) override { add("drag", e); }

private:
    void add(const char* hook, const PointerEvent& e) {
        if (log) log->push_back(name + ":" + hook + "#" + std::to_string(e.pointerId));
    }
};

// Methods for buttons and toggles to call by name.
class Target : public Component {
    TH_COMPONENT(Target, Component)
public:
    std::vector<std::string>* log = nullptr;
    int hits = 0;
    int lastInt = 0;
    void hit() {
        ++hits;
        if (log) log->push_back("hit");
    }
    void take(int v) {
        lastInt = v;
        if (log) log->push_back("take " + std::to_string(v));
    }
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerWidgetTypes();
        // Scene text can then name Target as a component type, and bindings can find its methods.
        registerType<Target>();
        input.install(world);
        ui.install(world);
        canvas = world.createNode("Canvas");
        canvas->addComponent<Canvas>();
    }

    // A node centred at centre with a UiRect (and a raycast-target image unless asked otherwise).
    Node* box(const std::string& name, Vec2 centre, Vec2 size, Node* parent = nullptr, bool image = true) {
        Node* n = world.createNode(name, parent ? parent : canvas);
        n->setPosition({centre.x, centre.y, 0});
        n->addComponent<UiRect>()->size = size;
        if (image) n->addComponent<UiImage>();
        return n;
    }
    Recorder* recorder(Node* n, const std::string& name) {
        auto* r = n->addComponent<Recorder>();
        r->log = &events;
        r->name = name;
        return r;
    }

    void frame() { world.frame(1.0 / 60); }
    // One frame runs for each phase, so a tap takes two frames and its press and release are never
    // handled together.
    void touch(int id, Touch::Phase phase, Vec2 at) {
        input.feedTouch(id, phase, at);
        frame();
    }
    void down(Vec2 at, int id = 0) { touch(id, Touch::Phase::Began, at); }
    void moveTo(Vec2 at, int id = 0) { touch(id, Touch::Phase::Moved, at); }
    void up(Vec2 at, int id = 0) { touch(id, Touch::Phase::Ended, at); }
    void tap(Vec2 at, int id = 0) {
        down(at, id);
        up(at, id);
    }

    // Members are destroyed in reverse order: ui and input go before world, and this list goes
    // last because recorders in the world hold a pointer to it.
    std::vector<std::string> events;  // outlives the world
    World world;
    Input input;
    UiSystem ui;
    Node* canvas = nullptr;
};

}  // namespace th::test
