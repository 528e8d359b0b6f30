/*
 * Feeds touches, keys and gamepad input at the device end and checks what comes out in the
 * controller's fields, the player's pose and the game's panels. The joystick feeder is left
 * running here, so these tests cover the way from device to controller, including which source
 * wins and how a hidden panel cuts it off.
 */
#include "game/controller_helpers.h"
#include "tests/player/player_fixture.h"

namespace game::test {
namespace {

using Phase = th::Touch::Phase;

TEST_F(PlayerTest, JoystickReleasedBeyondSixtyPixelsCompletesTheWalkStep) {
    struct Case {
        Vec2 offset;
        bool walkStep;
    };
    // The straight-line distance counts and must exceed 60: (36, 48) is exactly 60 and does not
    // finish the step, while (-45, -45) is about 63.6 and does.
    for (Case k : {Case{{60, 0}, false}, Case{{0, -59}, false}, Case{{36, 48}, false}, Case{{61, 0}, true},
                   Case{{-45, -45}, true}, Case{{95, 0}, true}}) {
        SCOPED_TRACE(testing::Message() << "dragged (" << k.offset.x << ", " << k.offset.y << ")");
        joystickPanel->setActive(true);  // the walk step hides it again
        // Cleared for each case, or one finished step would make the later ones look finished too.
        c->isJoystickTutorialDone = false;
        drag(0, kJoystickCentre, kJoystickCentre + k.offset, 3);
        // The distance must still be readable after the finger has lifted.
        EXPECT_NEAR(stick->distance, glm::length(k.offset), 1e-3f);
        EXPECT_EQ(c->isJoystickTutorialDone, k.walkStep);
    }
}

TEST_F(PlayerTest, JoystickDrivesTheControllerAndLiftingItStopsThePlayer) {
    frames(3);
    touch(0, Phase::Began, kJoystickCentre);
    touch(0, Phase::Moved, kJoystickCentre + Vec2(50, 0));  // half way to the rim
    frames(1);
    EXPECT_NEAR(fpc->horizontal, 0.5f, 1e-4f);
    EXPECT_NEAR(fpc->vertical, 0.0f, 1e-4f);
    Vec3 before = player->position();
    frames(10);
    EXPECT_GT(player->position().x - before.x, 0.3f);

    touch(0, Phase::Ended, kJoystickCentre + Vec2(50, 0));
    frames(1);
    EXPECT_EQ(fpc->horizontal, 0.0f);
    EXPECT_EQ(fpc->vertical, 0.0f);
    // One more frame, so that the last movement is over before the resting place is noted.
    frames(1);
    Vec3 stopped = player->position();
    frames(10);
    EXPECT_NEAR(glm::length(player->position() - stopped), 0.0f, 1e-3f);
}

TEST_F(PlayerTest, KeysAndGamepadMoveWhileTheStickIsIdleAndItsPanelShown) {
    frames(2);
    // W stays down until after the stick is released, so vertical can return to 1 without a new
    // key press.
    input.feedKey("W", true);
    frames(2);
    EXPECT_EQ(fpc->vertical, 1.0f);

    // Within 60 pixels, so the tutorial's walk step does not hide the joystick.
    touch(0, Phase::Began, kJoystickCentre);
    touch(0, Phase::Moved, kJoystickCentre + Vec2(-50, 0));
    EXPECT_EQ(fpc->horizontal, -0.5f) << "the held stick wins over the keys";
    // The stick replaces the keys rather than adding to them: W is still held, yet vertical is 0.
    EXPECT_EQ(fpc->vertical, 0.0f);
    touch(0, Phase::Ended, kJoystickCentre + Vec2(-50, 0));
    frames(1);
    EXPECT_EQ(fpc->vertical, 1.0f);
    input.feedKey("W", false);

    input.feedGamepadStick(th::GamepadStick::Left, {0.8f, 0});
    frames(2);
    EXPECT_NEAR(fpc->horizontal, 0.8f, 1e-4f);

    // The gamepad stick is still at 0.8, so the zero below comes from the hidden panel alone.
    joystickPanel->setActive(false);  // a menu is open
    frames(1);
    EXPECT_EQ(fpc->horizontal, 0.0f);
    Vec3 at = player->position();
    frames(10);
    EXPECT_NEAR(glm::length(player->position() - at), 0.0f, 1e-3f);
}

TEST_F(PlayerTest, GamepadRightStickLooksThroughTheTouchDelta) {
    frames(2);
    float yaw0 = yaw();
    input.feedGamepadStick(th::GamepadStick::Right, {0.5f, 0});
    run(1);
    input.feedGamepadStick(th::GamepadStick::Right, {0, 0});
    // Let any look movement still on its way arrive before the angle is read.
    frames(3);
    // 0.5 x 600 pixels a second x 0.2 degrees a pixel, over one second.
    EXPECT_NEAR(yaw() - yaw0, 60.0f, 0.5f);

    // With the touch panel hidden, even full deflection must not turn the player.
    touchPanel->setActive(false);
    input.feedGamepadStick(th::GamepadStick::Right, {1, 0});
    float yaw1 = yaw();
    frames(10);
    EXPECT_NEAR(yaw(), yaw1, 1e-3f);
}

TEST_F(PlayerTest, GamepadBIsTheBackKey) {
    Node* menu = world.createNode("Main Menu");
    Node* confirm = world.createNode("Exit Confirmation");
    confirm->setActive(false);
    // The menu is shown and the confirmation hidden, so the press has a visible change to make.
    c->MainMenu = menu;
    c->ExitConfoPanel = confirm;
    frames(2);
    input.feedGamepadButton(th::GamepadButton::B, true);
    frames(1);
    input.feedGamepadButton(th::GamepadButton::B, false);
    frames(1);
    EXPECT_TRUE(shown(c->ExitConfoPanel)) << "in the main menu the back key asks to quit";
}

}  // namespace
}  // namespace game::test
