/*
 * Finds things through links that may be missing and answers null, so callers test one pointer.
 */
#include "ui/ui_helpers.h"

#include "platform/core/log.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/graphic.h"

namespace game {

Node* coinCounter(const rayCastSript& c) { return c.Cash ? c.Cash->node()->parent() : nullptr; }

th::Tweens* tweensFor(const th::Component& c) {
    auto* tweens = c.world().service<th::Tweens>();
    // The null is still returned, so callers drop the animation and carry on with the rest of
    // their step.
    if (!tweens) th::Log::warn("rayCastSript: no tween service; the animation is skipped");
    return tweens;
}

Node* selectedControl(const th::Component& c) {
    auto* events = c.world().service<th::EventSystem>();
    return events ? events->currentSelected() : nullptr;
}

void showEach(std::initializer_list<Node*> objects, bool on) {
    for (Node* n : objects)
        if (n) n->setActive(on);
}

}  // namespace game
