#pragma once
// Pointer events of the UI and the mark of the components that take them.
//
// Routing (EventSystem): a press goes to the topmost shown raycast target under the pointer (an Image
// or Text with raycastTarget; later in the hierarchy is on top; scroll views clip) and from there up to
// the nearest node, the target itself or an ancestor, that carries an enabled PointerHandler component
// (Button, Toggle, Scrollbar, ScrollView, Joystick, or a game component deriving from PointerHandler).
// Every enabled component of that node gets the hooks. A target with no such node above it still
// takes the press, so nothing below it gets it.
#include "platform/core/math.h"

namespace th {

class Node;

struct PointerEvent {
    int pointerId = -1;        // finger id (>= 0), or -1 for the mouse
    Vec2 position{0.0f};       // reference pixels, origin bottom left
    Vec2 pressPosition{0.0f};  // where this pointer went down
    Vec2 delta{0.0f};          // since this pointer's previous event
    Node* hit = nullptr;       // topmost raycast target under the pointer now; valid during the call
    Node* pressed = nullptr;   // the node that took the press, if any; valid during the call
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // The pressed node gets onDrag for every move of its pointer, unless it does not take drags and an
    // ancestor does (a button in a scrolling list): then, once the pointer has moved the event system's
    // dragThreshold, the drags go to that ancestor and the press is cancelled (the pressed node gets
    // onPointerUp and no click).
    virtual bool takesDrag() const { return false; }
};

}  // namespace th
