#pragma once
// On the player object: copies the on-screen joystick and the touch field's drag into the
// first-person controller every frame, and marks the game as a touch game (isMobile) when it starts.
//
// Desktop and gamepad controls ride on the same path: while the on-screen stick is idle, WASD, the
// arrow keys or a gamepad's left stick move as the stick would; the right stick looks through the same
// look delta; the B or Back button is the back key (it runs the controller's back-key response
// directly, as Escape does). Keys and sticks act only while their on-screen control is shown, so
// nothing moves behind an open menu. A gamepad's A button is handled by the touch field, as a tap.
#include "platform/core/world.h"

namespace th {
class Joystick;
}

namespace game {

class FirstPersonController;
class FixedTouchField;
class rayCastSript;

class joystickMovement : public th::Component {
    TH_COMPONENT(joystickMovement, th::Component)
public:
    th::Ref<th::Joystick> joyStick;
    th::Ref<FixedTouchField> fixedTouchField;
    th::Ref<FirstPersonController> control;  // the controller on this object, taken at start
    // Look delta, in touch pixels per second, of the right stick pushed fully.
    float stickLookSpeed = 600;

    void start() override;
    void update() override;

private:
    th::Ref<rayCastSript> controller_;  // for the back button
};

}  // namespace game
