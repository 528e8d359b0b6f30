/*
 * Converts one pointer's position into a stick reading and places the handle to match. A press
 * claims the stick by storing its pointer id, and drags and releases from other ids are ignored
 * until reset() clears it.
 */
#include "platform/widgets/joystick.h"

#include <cmath>

#include "platform/widgets/ui_rect.h"

namespace th {

TH_DEFINE_TYPE(Joystick) {
    t.field("handle", &Joystick::handle)
        .field("handleRange", &Joystick::handleRange)
        .field("deadZone", &Joystick::deadZone)
        .field("axisOptions", &Joystick::axisOptions)
        .field("snapX", &Joystick::snapX)
        .field("snapY", &Joystick::snapY)
        .field("distance", &Joystick::distance);
}

// Takes the sign once the stick leans at least 22.5 degrees away from the other axis: 0.3 against
// 0.9 is about 18 degrees and gives 0, 0.5 against 0.9 is about 29 and gives 1.
float Joystick::snap(float value, float other) {
    if (value == 0) return 0;
    // Angle between the stick and the other axis.
    float degrees = std::atan2(std::abs(value), std::abs(other)) * 180.0f / 3.14159265f;
    if (degrees < 22.5f) return 0;
    return value > 0 ? 1.0f : -1.0f;
}

void Joystick::onPointerDown(const PointerEvent& e) {
    if (held()) return;
    pointerId_ = e.pointerId;
    // The id must be stored first, or onDrag() would ignore this event.
    onDrag(e);
}

void Joystick::onDrag(const PointerEvent& e) {
    if (e.pointerId != pointerId_) return;
    Rect base = uiRectOf(*node());
    Vec2 centre = (base.min + base.max) * 0.5f;
    Vec2 radius = (base.max - base.min) * 0.5f;
    Vec2 offset = e.position - centre;
    // Taken before the axis limit, dead zone and length cap, so it can exceed the base's radius.
    distance = glm::length(offset);
    Vec2 v{radius.x > 0 ? offset.x / radius.x : 0, radius.y > 0 ? offset.y / radius.y : 0};
    if (axisOptions == Horizontal) v.y = 0;
    if (axisOptions == Vertical) v.x = 0;
    float length = glm::length(v);
    if (length <= deadZone)
        v = Vec2(0.0f);
    else if (length > 1)
        v /= length;
    input_ = v;
    if (Node* h = handle.get()) {
        Vec3 p = h->position();
        Vec2 at = centre + input_ * radius * handleRange;
        h->setPosition({at.x, at.y, p.z});
    }
}

void Joystick::onPointerUp(const PointerEvent& e) {
    if (e.pointerId != pointerId_) return;
    reset();
    std::size_t n = releaseListeners_.size();
    for (std::size_t i = 0; i < n && i < releaseListeners_.size(); ++i) {
        // Called through a copy, since a listener may add another and make the vector move its
        // elements.
        auto fn = releaseListeners_[i];
        if (fn) fn();
    }
    onReleased();
}

// Clearing the id also makes a later onPointerUp() for that finger return early.
void Joystick::onDisable() { reset(); }

void Joystick::reset() {
    pointerId_ = kNoPointer;
    input_ = Vec2(0.0f);
    if (Node* h = handle.get()) {
        Rect base = uiRectOf(*node());
        Vec2 centre = (base.min + base.max) * 0.5f;
        h->setPosition({centre.x, centre.y, h->position().z});
    }
}

}  // namespace th
