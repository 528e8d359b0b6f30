/*
 * Builds one move vector and one look delta per frame and hands both to the first-person
 * controller. The on-screen controls are read first; the input axes then replace the move, while
 * the right stick adds to the look. A missing stick or field reads as zero.
 */
#include "player/joystick_movement.h"

#include "game/ray_cast_sript.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/widgets/joystick.h"
#include "player/controller_lookup.h"
#include "player/first_person_controller.h"
#include "player/fixed_touch_field.h"

namespace game {

TH_DEFINE_TYPE(joystickMovement) {
    t.field("joyStick", &joystickMovement::joyStick)
        .field("fixedTouchField", &joystickMovement::fixedTouchField)
        .field("control", &joystickMovement::control)
        .field("stickLookSpeed", &joystickMovement::stickLookSpeed);
}

void joystickMovement::start() {
    control = node()->getComponent<FirstPersonController>();
    // A static flag, so it also makes MouseLook turn by lookAxis instead of the mouse axes.
    FirstPersonController::isMobile = true;
    controller_ = findGameController(world());
}

void joystickMovement::update() {
    auto* input = world().service<th::Input>();
    th::Joystick* stick = joyStick.get();
    FixedTouchField* field = fixedTouchField.get();

    th::Vec2 move = stick ? stick->direction() : th::Vec2(0.0f);
    th::Vec2 look = field ? field->TouchDist : th::Vec2(0.0f);
    if (input) {
        // A missing stick counts as shown, so the axes still move the player; a held stick keeps
        // its own direction and the axes are not read.
        bool stickShown = !stick || stick->isActiveAndEnabled();
        if (stickShown && !(stick && stick->held()))
            move = {input->axis("Horizontal"), input->axis("Vertical")};
        bool fieldShown = !field || field->isActiveAndEnabled();
        th::Vec2 right = input->gamepadStick(th::GamepadStick::Right);
        // Frame time turns the rate into a drag-like delta: a full push at 600 over 0.02 s adds 12
        // pixels.
        if (fieldShown && glm::length(right) >= input->stickDeadZone)
            look += right * stickLookSpeed * float(world().time().deltaTime);

        bool back =
            input->gamepadReleased(th::GamepadButton::B) || input->gamepadReleased(th::GamepadButton::Back);
        // Escape released in the same frame already runs the response once.
        if (back && !input->keyReleased("Escape")) {
            if (!controller_) controller_ = findGameController(world());
            if (controller_) controller_->EscapeResponse();
        }
    }
    if (FirstPersonController* c = control.get()) {
        c->horizontal = move.x;
        c->vertical = move.y;
        c->m_MouseLook.lookAxis = look;
    }
}

}  // namespace game
