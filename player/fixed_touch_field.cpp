#include "player/fixed_touch_field.h"

#include "game/ray_cast_sript.h"
#include "platform/input/input.h"
#include "player/controller_lookup.h"

namespace game {

TH_DEFINE_TYPE(FixedTouchField) {
    t.field("TouchDist", &FixedTouchField::TouchDist)
        .field("PointerOld", &FixedTouchField::PointerOld)
        .field("PointerId", &FixedTouchField::PointerId)
        .field("Pressed", &FixedTouchField::Pressed)
        .field("startPos", &FixedTouchField::startPos)
        .field("distance", &FixedTouchField::distance)
        .field("rayCaster", &FixedTouchField::rayCaster);
}

void FixedTouchField::onEnable() {
    rayCaster = findGameController(world());
    if (rayCaster) rayCaster->click = false;
}

void FixedTouchField::onDisable() {
    // Hidden mid-drag (a panel opened): the release never arrives here, so the press ends now rather
    // than turning the view by the whole way the finger went once the area shows again.
    Pressed = false;
    TouchDist = th::Vec2(0.0f);
}

void FixedTouchField::update() {
    auto* input = world().service<th::Input>();
    // A gamepad's A button taps the touch area.
    if (input && input->gamepadPressed(th::GamepadButton::A) && rayCaster) rayCaster->click = true;

    if (!Pressed) {
        TouchDist = th::Vec2(0.0f);
        return;
    }
    th::Vec2 current = PointerOld;
    if (PointerId >= 0) {
        // The finger that pressed the area, found by its id: with the joystick held too, the touch
        // list's order need not follow the ids, and the wrong thumb must not turn the view.
        if (input)
            for (int i = 0; i < input->touchCount(); ++i)
                if (input->touch(i).fingerId == PointerId) {
                    current = input->touch(i).position;
                    break;
                }
    } else if (input) {
        current = input->mousePosition();
    }
    TouchDist = current - PointerOld;
    PointerOld = current;
}

void FixedTouchField::onPointerDown(const th::PointerEvent& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = startPos = e.position;
    if (rayCaster) rayCaster->click = false;
}

void FixedTouchField::onPointerUp(const th::PointerEvent& e) {
    if (e.pointerId != PointerId) return;  // a second finger on the area: the look follows the last press
    Pressed = false;
    distance = glm::length(startPos - e.position);
    if (rayCaster) {
        if (distance > kLookDragDistance) rayCaster->FirstTutorialCompleted();
        rayCaster->click = false;
    }
}

void FixedTouchField::onPointerClick(const th::PointerEvent& e) {
    if (e.pointerId != PointerId || !rayCaster) return;
    rayCaster->click = distance < kTapDistance;
}

}  // namespace game
