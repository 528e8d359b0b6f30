#pragma once
// Small lookups the menu, tutorial, rating and email code of the controller share.
#include <initializer_list>

#include "game/ray_cast_sript.h"

namespace th {
class Tweens;
}

namespace game {

// The coin counter: the object that holds the Cash label; null when the label is missing.
Node* coinCounter(const rayCastSript& c);
// The world's tween service; null (and one log line per call) when none is installed.
th::Tweens* tweensFor(const th::Component& c);
// The button or toggle the player pressed last; null when none is selected.
Node* selectedControl(const th::Component& c);
// Shows or hides each object in order; missing objects are skipped.
void showEach(std::initializer_list<Node*> objects, bool on);
// Child i of n, or null when n is missing or has no such child.
inline Node* childOf(Node* n, std::size_t i) { return n ? n->child(i) : nullptr; }
inline Node* childOf(const Ref<Node>& n, std::size_t i) { return childOf(n.get(), i); }

}  // namespace game
