#pragma once
// Routes pointer actions to UI components (the rules are in pointer_event.h): down goes to the node the
// press bubbles to, and so do drags unless an enclosing drag taker takes them over; up goes to the
// pressed node and is followed by a click only when the pointer is released over that same node. Each pointer
// id is routed on its own, so two fingers press two controls at once. Hidden or disabled components receive
// nothing.
#include <vector>

#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/widgets/pointer_event.h"

namespace th {

class UiSystem;

class EventSystem {
public:
    explicit EventSystem(UiSystem& ui) : ui_(ui) {}

    // The Button or Toggle pressed last; a press on anything else (or on nothing) clears it.
    Node* currentSelected() const { return selected_.get(); }
    void setSelected(Node* n) { selected_ = n; }

    // How far (reference pixels) a pointer moves before its drags pass to an enclosing drag taker.
    float dragThreshold = 10;

    void handle(const PointerAction& action);
    // The node holding this pointer's press, null when none (or the press was cancelled by a drag).
    Node* pressedBy(int pointerId) const;
    // The node the hooks of a press on hit go to (drag: of a drag); null when none.
    static Node* receiver(Node* hit, bool drag);

private:
    struct Pointer {
        int id = 0;
        Ref<Node> press;
        Ref<Node> drag;
        Vec2 pressPosition{0.0f};
        Vec2 last{0.0f};
        bool dragging = false;
        bool clickable = true;
    };
    using Hook = void (Component::*)(const PointerEvent&);
    static void send(Node* n, Hook hook, const PointerEvent& e);
    Pointer* find(int id);
    void down(int id, Vec2 pos);
    void move(int id, Vec2 pos);
    void up(int id, Vec2 pos);

    UiSystem& ui_;
    Ref<Node> selected_;
    std::vector<Pointer> pointers_;
};

}  // namespace th
