/*
 * Feeds keys, mouse, touches, a gamepad stick and SDL events into an Input and reads back what
 * each frame shows. Fed events wait in order until beginFrame takes them in; the tests call it
 * themselves, except where a world's frame does so after install. A press and its release are
 * spread over two frames, so that game code polling once per frame sees both. Touches and the left
 * mouse button also come out as pointer actions, which keep flowing while an overlay holds back
 * the ordinary reads.
 */
#include "platform/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace th {
namespace {

using Kind = PointerAction::Kind;
using Phase = Touch::Phase;

TEST(Input, KeysArePressedHeldAndReleasedInTheirFramesWhateverTheCase) {
    Input in;
    in.feedKey("LeftShift", true);
    in.beginFrame();
    EXPECT_TRUE(in.keyPressed("LeftShift"));
    EXPECT_TRUE(in.keyHeld("leftshift"));
    in.beginFrame();
    EXPECT_FALSE(in.keyPressed("LeftShift"));
    EXPECT_TRUE(in.keyHeld("LeftShift"));
    in.feedKey("LeftShift", false);
    in.beginFrame();
    EXPECT_TRUE(in.keyReleased("LeftShift"));
    EXPECT_FALSE(in.keyHeld("LeftShift"));
    in.beginFrame();
    EXPECT_FALSE(in.keyReleased("LeftShift"));
    EXPECT_FALSE(in.keyHeld("Escape"));  // never seen
}

TEST(Input, APressAndReleaseBetweenTwoFramesShowInTwoFrames) {
    Input in;
    in.feedKey("Escape", true);
    in.feedKey("Escape", false);
    in.feedMouseButton(MouseButton::Left, true);
    in.feedMouseButton(MouseButton::Left, false);
    in.beginFrame();
    EXPECT_TRUE(in.keyPressed("Escape"));
    EXPECT_FALSE(in.keyReleased("Escape"));
    EXPECT_FALSE(in.mousePressed(MouseButton::Left));  // queued behind the key's release, in order
    in.beginFrame();
    EXPECT_TRUE(in.keyReleased("Escape"));
    EXPECT_TRUE(in.mousePressed(MouseButton::Left));
    in.beginFrame();
    EXPECT_TRUE(in.mouseReleased(MouseButton::Left));
    EXPECT_FALSE(in.mouseHeld(MouseButton::Left));
}

TEST(Input, TouchesGoThroughTheirPhasesInListOrder) {
    Input in;
    in.feedTouch(3, Phase::Began, {100, 100});
    in.beginFrame();
    in.feedTouch(5, Phase::Began, {500, 200});
    // Finger 3 began first, so it keeps index 0 although its move is fed after finger 5's begin.
    in.feedTouch(3, Phase::Moved, {110, 104});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).fingerId, 3);
    EXPECT_EQ(in.touch(0).phase, Phase::Moved);
    EXPECT_EQ(in.touch(0).deltaPosition, Vec2(10, 4));
    EXPECT_EQ(in.touch(1).fingerId, 5);
    EXPECT_EQ(in.touch(1).phase, Phase::Began);
    in.feedTouch(3, Phase::Ended, {110, 104});
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, Phase::Ended);
    // A finger with no event in a frame reads as stationary, and its delta drops to zero instead
    // of keeping the last one.
    EXPECT_EQ(in.touch(1).phase, Phase::Stationary);
    EXPECT_EQ(in.touch(1).deltaPosition, Vec2(0, 0));
    in.beginFrame();
    // An ended touch stays listed for the frame that reports its end; then it drops out and the
    // later ones move down an index.
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 5);
}

TEST(Input, ATapWithinOneFrameBeginsInOneFrameAndEndsInTheNext) {
    Input in;
    in.feedTouch(0, Phase::Began, {10, 10});
    in.feedTouch(0, Phase::Moved, {12, 10});
    in.feedTouch(0, Phase::Ended, {12, 10});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    // The begin hides the move in the phase, yet the position is already the moved one. The end
    // waits for the next frame, since one touch can show a single phase per frame.
    EXPECT_EQ(in.touch(0).phase, Phase::Began);
    EXPECT_EQ(in.touch(0).position, Vec2(12, 10));
    ASSERT_EQ(in.pointerActions().size(), 2u);
    EXPECT_EQ(in.pointerActions()[0].kind, Kind::Down);
    EXPECT_EQ(in.pointerActions()[1].kind, Kind::Move);
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, Phase::Ended);
    ASSERT_EQ(in.pointerActions().size(), 1u);
    EXPECT_EQ(in.pointerActions()[0].kind, Kind::Up);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, TheMouseLeftButtonIsPointerMinusOneAndMovesCountOnlyWhileItIsDown) {
    Input in;
    in.feedMouseMove({50, 50});  // hovering: no pointer action
    in.feedMouseButton(MouseButton::Left, true);
    in.feedMouseMove({60, 55});
    in.feedMouseButton(MouseButton::Right, true);  // not a pointer
    in.beginFrame();
    // The hovering move and the right button leave no action, so just the press and the drag after
    // it remain.
    ASSERT_EQ(in.pointerActions().size(), 2u);
    EXPECT_EQ(in.pointerActions()[0].kind, Kind::Down);
    EXPECT_EQ(in.pointerActions()[0].pointerId, -1);
    // The press takes its position from the last move before it, as the button feed carries none.
    EXPECT_EQ(in.pointerActions()[0].position, Vec2(50, 50));
    EXPECT_EQ(in.pointerActions()[1].kind, Kind::Move);
    EXPECT_EQ(in.pointerActions()[1].position, Vec2(60, 55));
    EXPECT_EQ(in.mousePosition(), Vec2(60, 55));
    EXPECT_TRUE(in.mouseHeld(MouseButton::Right));
}

TEST(Input, NamedAxes) {
    // Lines logged by earlier tests would spoil the count of the unknown axis message at the end.
    Log::clear();
    Input in;
    in.mouseSensitivity = 0.5f;
    in.feedMouseMove({100, 100});
    // Takes in the first move by itself, so that the jump to {100, 100} is not part of the motion
    // measured next.
    in.beginFrame();
    in.feedMouseMove({110, 96});
    in.feedMouseMove({110, 96}, {4, 2});  // locked cursor: motion without a change of position
    in.beginFrame();
    // The two moves of a frame add up: x is 10 from the positions plus 4 given outright, so 14 *
    // 0.5 = 7; y is -4 + 2, so -1.
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), (10 + 4) * 0.5f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), (-4 + 2) * 0.5f);
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0);

    in.feedKey("W", true);
    in.feedKey("LeftArrow", true);
    in.feedGamepadStick(GamepadStick::Left, {0.1f, -0.9f});
    in.beginFrame();
    EXPECT_EQ(in.axis("Vertical"), 1);  // keys win over the stick
    EXPECT_EQ(in.axis("Horizontal"), -1);
    in.feedKey("W", false);
    in.feedKey("LeftArrow", false);
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Vertical"), -0.9f);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.1f);
    // The same 0.1 came through above beside -0.9, so the dead zone goes by the stick's whole
    // deflection, here about 0.14, and not by each axis.
    in.feedGamepadStick(GamepadStick::Left, {0.1f, 0.1f});  // inside the stick's dead zone
    in.beginFrame();
    EXPECT_EQ(in.axis("Horizontal"), 0);

    EXPECT_EQ(in.axis("Jump"), 0);
    EXPECT_EQ(in.axis("Jump"), 0);
    int lines = 0;
    // Asked for twice but reported once, so game code polling a wrong name every frame does not
    // flood the log.
    for (const auto& l : Log::lines()) lines += l.text == "unknown input axis \"Jump\"";
    EXPECT_EQ(lines, 1);
}

TEST(Input, HeldForAnOverlayTheGameReadsNothingButThePointerActionsStillFlow) {
    Input in;
    in.feedKey("W", true);
    in.feedGamepadStick(GamepadStick::Left, {0, 1});
    in.feedTouch(0, Phase::Began, {100, 100});
    in.feedMouseButton(MouseButton::Left, true);
    in.holdForOverlay(true);
    in.beginFrame();
    EXPECT_FALSE(in.keyHeld("W"));
    EXPECT_EQ(in.axis("Vertical"), 0);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FALSE(in.mouseHeld(MouseButton::Left));
    // The stick is zeroed for the game as well, so code that reads it directly instead of through
    // an axis is held too.
    EXPECT_EQ(in.gamepadStick(GamepadStick::Left), Vec2(0.0f));
    // One press from the touch and one from the left mouse button.
    EXPECT_EQ(in.pointerActions().size(), 2u) << "the UI still routes them, to the overlay on top";
    in.feedKey("Escape", true);
    in.beginFrame();
    in.feedKey("Escape", false);
    in.beginFrame();
    EXPECT_FALSE(in.keyReleased("Escape"));
    EXPECT_TRUE(in.keyReleasedPastHold("Escape")) << "the overlay's own back key";

    in.holdForOverlay(false);
    // No beginFrame comes between: the key state was kept up to date during the hold and just
    // hidden from the reads.
    EXPECT_TRUE(in.keyHeld("W")) << "what is still held reads again";
    EXPECT_EQ(in.axis("Vertical"), 1);
    EXPECT_EQ(in.touchCount(), 1);
}

TEST(Input, CursorHookSeesEveryChange) {
    Input in;
    std::vector<std::pair<bool, bool>> seen;
    in.setCursorHook([&](bool locked, bool visible) { seen.emplace_back(locked, visible); });
    in.setCursorLocked(true);
    in.setCursorLocked(true);
    in.setCursorVisible(false);
    // The first entry is the state at the time the hook was set, so a new hook needs no separate
    // query. Locking a second time changes nothing and adds no entry.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {true, false}}));
    EXPECT_TRUE(in.cursorLocked());
}

TEST(Input, ThePhaseHookAdvancesTheFrame) {
    World w;
    Input in;
    in.install(w);
    EXPECT_EQ(w.service<Input>(), &in);
    in.feedKey("Space", true);
    // The installed hook takes in the fed events during this call; the test never calls beginFrame
    // itself.
    w.frame(1.0 / 60);
    EXPECT_TRUE(in.keyPressed("Space"));
    w.frame(1.0 / 60);
    EXPECT_FALSE(in.keyPressed("Space"));
}

TEST(Input, DeviceFingersGetTheLowestFreeSmallId) {
    Input in;
    EXPECT_EQ(in.fingerIdFor(9001), 0);
    EXPECT_EQ(in.fingerIdFor(42), 1);
    EXPECT_EQ(in.fingerIdFor(9001), 0);
    in.releaseFingerId(9001);
    EXPECT_EQ(in.fingerIdFor(7), 0);
    // Id 1 still belongs to device finger 42 and 0 has just been given out again, so 2 is the
    // lowest one free.
    EXPECT_EQ(in.fingerIdFor(8), 2);
}

TEST(InputSdl, EventsBecomeFeeds) {
    Input in;
    in.setUiSpace(UiSpace::fit({2560, 1440}, {2560, 1440}));  // twice the reference size
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    in.pumpSdlEvent(e);
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;  // the phone's back key
    in.pumpSdlEvent(e);
    e.key.keysym.scancode = SDL_SCANCODE_W;
    in.pumpSdlEvent(e);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 123456789;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.25f;
    in.pumpSdlEvent(f);

    SDL_Event m{};  // the mouse click SDL makes up from that finger is not a second pointer
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.which = SDL_TOUCH_MOUSEID;
    m.button.button = SDL_BUTTON_LEFT;
    in.pumpSdlEvent(m);

    in.beginFrame();
    EXPECT_TRUE(in.keyHeld("LeftShift"));
    EXPECT_TRUE(in.keyHeld("Escape"));
    EXPECT_TRUE(in.keyHeld("W"));
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 0);
    // SDL gives finger positions as fractions of the window from its top left. So x is 0.25 * 2560
    // / 2 = 320, and y is 0.25 * 1440 / 2 = 180 from the top, which is 720 - 180 = 540 from the
    // bottom.
    EXPECT_EQ(in.touch(0).position, Vec2(320, 540));  // window top-left quarter, in reference pixels, y up
    EXPECT_FALSE(in.mouseHeld(MouseButton::Left));
    EXPECT_EQ(in.pointerActions().size(), 1u);
}

}  // namespace
}  // namespace th
