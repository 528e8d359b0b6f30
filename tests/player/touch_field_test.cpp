/*
 * Feeds fingers, the mouse and a gamepad through the input system to the touch area and reads the
 * tap flag, the tutorial flag and the player's view. The distance between press and release
 * decides whether a press was a tap, while the movement along the way turns the view. A press
 * belongs to the pointer that began it, whatever other fingers do. Input takes effect in the next
 * frame, so every feed is followed by at least one frame before anything is checked.
 */
#include "tests/player/player_fixture.h"

namespace game::test {
namespace {

using Phase = th::Touch::Phase;

// One press and release: the offset between them, and whether it counts as a tap and as a look.
struct ReleaseCase {
    Vec2 move;
    bool tap;
    bool lookStep;
};

// Released within 10 px is a tap; more than 3 px also completes the tutorial's look step.
const ReleaseCase kReleaseCases[] = {
    {{0, 0}, true, false},   {{3, 0}, true, false}, {{0, -3}, true, false},
    {{3.5f, 0}, true, true}, {{9, 0}, true, true},  {{0, 9.9f}, true, true},
    {{10, 0}, false, true},  {{6, 8}, false, true}, {{-40, 25}, false, true},
};

// The limit is strict and measured in a straight line: 9.9 px is a tap, while (6, 8) is exactly 10
// px long and is not, though neither axis reaches 10.
TEST_F(PlayerTest, ReleaseWithinTenPixelsIsATap) {
    for (const auto& k : kReleaseCases) {
        SCOPED_TRACE(testing::Message() << "moved (" << k.move.x << ", " << k.move.y << ")");
        c->click = true;  // a stale tap: the press clears it
        drag(0, kTouchCentre, kTouchCentre + k.move, 1);
        EXPECT_EQ(c->click, k.tap);
        EXPECT_FALSE(field->Pressed);
        EXPECT_NEAR(field->distance, glm::length(k.move), 1e-4f);
    }
}

// Exactly 3 px is not enough, 3.5 px is. The flag is cleared for each row so that an earlier row
// cannot satisfy a later one.
TEST_F(PlayerTest, ReleaseFurtherThanThreePixelsCompletesTheLookStep) {
    for (const auto& k : kReleaseCases) {
        SCOPED_TRACE(testing::Message() << "moved (" << k.move.x << ", " << k.move.y << ")");
        c->isFirstTutorialShown = false;
        drag(0, kTouchCentre, kTouchCentre + k.move, 1);
        EXPECT_EQ(c->isFirstTutorialShown, k.lookStep);
    }
}

TEST_F(PlayerTest, PressDraggedOffTheAreaAndReleasedElsewhereGivesNoClick) {
    c->click = true;
    // The area's left edge is at x 520 and each of the four moves is 65 px, so the first, to x
    // 495, already leaves it. The whole way from x 560 to 300 is 260 px.
    drag(0, {560, 620}, kButtonCentre, 4);
    EXPECT_FALSE(field->Pressed);
    EXPECT_NEAR(field->distance, 260, 1e-3f);
    EXPECT_FALSE(c->click);
    EXPECT_EQ(buttonClicks, 0);
    // A click that arrived late would show up in these frames.
    frames(3);
    EXPECT_FALSE(c->click);
}

// The drag turns the view by its length in pixels times the sensitivities (0.2 degrees a pixel),
// whether a finger or the mouse drives it, and a pointer held still turns nothing.
TEST_F(PlayerTest, DragTurnsTheViewByItsLengthAndAStillPointerTurnsNothing) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "mouse" : "finger");
        auto down = [&](Vec2 at) {
            if (mouse) {
                // The pointer moves before the button goes down, so that the press lands on the
                // wanted spot.
                input.feedMouseMove(at);
                input.feedMouseButton(th::MouseButton::Left, true);
                frames(1);
            } else {
                touch(0, Phase::Began, at);
            }
        };
        auto moveTo = [&](Vec2 at) {
            if (mouse) {
                input.feedMouseMove(at);
                frames(1);
            } else {
                touch(0, Phase::Moved, at);
            }
        };
        auto up = [&] {
            if (mouse) {
                input.feedMouseButton(th::MouseButton::Left, false);
                frames(1);
            } else {
                // Lifting at the field's last known position adds no movement of its own to the
                // measured turn.
                touch(0, Phase::Ended, field->PointerOld);
            }
        };
        // The controller gets its first frames before the starting angles are read.
        frames(2);
        float yaw0 = yaw(), pitch0 = pitch();
        down(kTouchCentre);
        EXPECT_EQ(field->PointerId, mouse ? th::Input::kMousePointerId : 0);
        // Five moves of 20 px make 100 px, or 20 degrees of yaw.
        for (int i = 1; i <= 5; ++i) moveTo(kTouchCentre + Vec2(20.0f * i, 0));
        frames(3);  // held still
        EXPECT_EQ(field->TouchDist, Vec2(0.0f));
        // x stays at 100 px while y climbs to 50 px, which adds 10 degrees of pitch and no yaw.
        for (int i = 1; i <= 4; ++i) moveTo(kTouchCentre + Vec2(100, 12.5f * i));
        up();
        frames(3);
        EXPECT_NEAR(yaw() - yaw0, 20.0f, 1e-2f);
        EXPECT_NEAR(pitch() - pitch0, 10.0f, 1e-2f);
        float settled = yaw();
        frames(5);
        EXPECT_EQ(yaw(), settled);
        // Back to where the first pass began.
        player->setLocalRotation({1, 0, 0, 0});
        camera->setLocalRotation({1, 0, 0, 0});
        fpc->m_MouseLook.Init(*player, camera);
    }
}

// The touch area's finger was first down (id 1); the joystick's finger came later (id 0), so the
// touch list holds [1, 0] and position 1 belongs to the joystick's thumb.
TEST_F(PlayerTest, TwoFingersDownTheLookFollowsTheFingerThatPressedTheArea) {
    frames(2);
    touch(1, Phase::Began, kTouchCentre);
    touch(0, Phase::Began, kJoystickCentre);
    ASSERT_EQ(input.touchCount(), 2);
    // Makes sure that list position and finger id really differ here, since the test proves
    // nothing if they agree.
    ASSERT_EQ(input.touch(1).fingerId, 0);
    float yaw0 = yaw();

    for (int i = 1; i <= 4; ++i) touch(0, Phase::Moved, kJoystickCentre + Vec2(0, 15.0f * i));
    frames(3);
    EXPECT_NEAR(yaw(), yaw0, 1e-3f) << "the joystick's thumb turned the view";
    EXPECT_GT(fpc->vertical, 0.5f) << "the joystick's thumb walks";

    // 50 px turn the view by 10 degrees while the other finger still holds the joystick.
    for (int i = 1; i <= 5; ++i) touch(1, Phase::Moved, kTouchCentre + Vec2(10.0f * i, 0));
    frames(3);
    EXPECT_NEAR(yaw() - yaw0, 10.0f, 1e-2f);
}

TEST_F(PlayerTest, GamepadATapsTheTouchAreaWhileItIsShown) {
    frames(1);
    input.feedGamepadButton(th::GamepadButton::A, true);
    frames(1);
    EXPECT_TRUE(c->click);
    // The button is let go so that the press with the area hidden is a new one.
    input.feedGamepadButton(th::GamepadButton::A, false);
    frames(1);

    touchPanel->setActive(false);
    c->click = false;
    input.feedGamepadButton(th::GamepadButton::A, true);
    frames(1);
    EXPECT_FALSE(c->click);
}

TEST_F(PlayerTest, AreaHiddenMidDragEndsThePress) {
    frames(1);
    touch(0, Phase::Began, kTouchCentre);
    touchPanel->setActive(false);
    touch(0, Phase::Moved, kTouchCentre + Vec2(200, 0));
    touch(0, Phase::Ended, kTouchCentre + Vec2(200, 0));
    // Read after the hidden moves, so the check below is about the area coming back. A press that
    // had survived could then add its 200 px at once, a jump of 40 degrees.
    float yaw0 = yaw();
    touchPanel->setActive(true);
    frames(4);
    EXPECT_FALSE(field->Pressed);
    EXPECT_NEAR(yaw(), yaw0, 1e-3f);
}

}  // namespace
}  // namespace game::test
