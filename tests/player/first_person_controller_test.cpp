/*
 * Writes the controller's input fields directly, steps the world and compares the player's pose,
 * the camera, the sounds and the step state. Input stays as set until a test changes it, so it
 * also acts during the frames that helpers run. Cases looped within one test share the same player
 * and world, which is why they put back positions, look targets or sounds before measuring.
 */
#include <algorithm>

#include "tests/player/player_fixture.h"

namespace game::test {
namespace {

// Drives the controller through the fields the joystick feeder writes, with the feeder off.
class ControllerTest : public PlayerTest {
protected:
    // With the feeder on, the stick's values would replace what setInput writes.
    ControllerTest() {
        feeder->setEnabled(false);
        FirstPersonController::isMobile = true;
    }
    void setInput(Vec2 in) {
        fpc->horizontal = in.x;
        fpc->vertical = in.y;
    }
    // The node's position is the middle of the mover, so the feet are half the height plus the
    // skin width below it. The five frames let it settle, and they run with whatever input is
    // still set.
    void placeAt(Vec3 feet) {
        player->setPosition(feet + Vec3(0, mover->height / 2 + mover->skinWidth, 0));
        frames(5);
    }
    Vec2 flat(Vec3 v) const { return {v.x, v.z}; }
};

// Any deflection walks at the full walking speed in its direction; diagonal is no faster.
TEST_F(ControllerTest, WalkingSpeedDoesNotDependOnStickDeflection) {
    frames(5);
    for (Vec2 in : {Vec2(0, 1), Vec2(0, 0.3f), Vec2(1, 1), Vec2(-0.5f, 0.5f), Vec2(0.05f, 0), Vec2(0, -1)}) {
        SCOPED_TRACE(testing::Message() << "input (" << in.x << ", " << in.y << ")");
        placeAt({0, 0, 0});
        setInput(in);
        // The new direction gets a few frames to take hold before the measured second starts.
        frames(3);
        Vec3 from = player->position();
        run(1);
        Vec2 moved = flat(player->position() - from);
        EXPECT_NEAR(glm::length(moved), fpc->m_WalkSpeed, 0.03f);
        // The dot product of two unit vectors is 1 only when they point the same way. The player
        // has not turned, so input x and y match world x and z.
        EXPECT_NEAR(glm::dot(glm::normalize(moved), glm::normalize(in)), 1.0f, 1e-4f);
        EXPECT_NEAR(player->position().y, from.y, 1e-3f);
    }
}

TEST_F(ControllerTest, StandingStillTakesNoStepAndSettlesTheCameraHeight) {
    frames(5);
    setInput({0, 1});
    // Long enough for at least one footstep; without one, the unchanged count below would prove
    // nothing.
    run(1.3);
    ASSERT_FALSE(played(true).empty());
    setInput({0, 0});
    frames(1);
    Vec3 rest = camera->localPosition();
    float cycle = fpc->m_StepCycle;
    std::size_t steps = played(true).size();
    run(2);
    // Compared exactly, since standing still must add nothing at all to the cycle.
    EXPECT_EQ(fpc->m_StepCycle, cycle);
    EXPECT_EQ(played(true).size(), steps);
    EXPECT_NEAR(camera->localPosition().y, fpc->m_OriginalCameraPosition.y, 1e-6f);
    EXPECT_EQ(camera->localPosition().x, rest.x) << "the last bobbed x stays";
}

TEST_F(ControllerTest, HeadBobSwingsTheCameraWithinItsRanges) {
    frames(5);
    setInput({0, 1});
    // The extremes start the wrong way round so that the first sample replaces all four.
    float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
    for (int i = 0; i < 150; ++i) {
        frames(1);
        Vec3 p = camera->localPosition();
        lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
    }
    // The camera must really swing, not merely stay inside the limits: x within 0.33 of 0, and y
    // within 0.33 of 0.8, so from 0.47 to 1.13.
    EXPECT_GT(highX - lowX, 0.3f);
    EXPECT_GT(highY - lowY, 0.3f);
    EXPECT_GE(lowX, -0.33f - 1e-4f);
    EXPECT_LE(highX, 0.33f + 1e-4f);
    EXPECT_GE(lowY, 0.8f - 0.33f - 1e-4f);
    EXPECT_LE(highY, 0.8f + 0.33f + 1e-4f);
}

// Pitch stops at the clamp (drag up looks up); yaw is never limited.
TEST_F(ControllerTest, PitchStopsAtTheClampAndYawIsUnlimited) {
    struct Case {
        float minimum, maximum;
        float dragY;  // pixels a frame
        float expectedPitch;
    };
    // The clamp's sign is opposite to the pitch measured here: with -30 to 60, dragging up stops
    // at 30 and dragging down at -60.
    for (Case c : {Case{-90, 90, 100, 90}, Case{-90, 90, -100, -90}, Case{-30, 60, 100, 30},
                   Case{-30, 60, -100, -60}}) {
        SCOPED_TRACE(testing::Message()
                     << "clamp [" << c.minimum << ", " << c.maximum << "] drag " << c.dragY);
        // Level the camera and take that as the new look target, so that a case does not start
        // from where the last one ended.
        camera->setLocalRotation({1, 0, 0, 0});
        fpc->m_MouseLook.Init(*player, camera);
        fpc->m_MouseLook.MinimumX = c.minimum;
        fpc->m_MouseLook.MaximumX = c.maximum;
        fpc->m_MouseLook.lookAxis = {0, c.dragY};
        // 100 pixels at 0.2 degrees each is 20 degrees a frame, so 30 frames ask for 600 degrees,
        // far beyond either limit.
        frames(30);
        EXPECT_NEAR(pitch(), c.expectedPitch, 0.05f);
        // This holds the turn asked for in the frame, 20 or -20 degrees, even while the clamp
        // stops the camera.
        EXPECT_NEAR(FirstPersonController::rotations.x, c.dragY * 0.2f, 1e-4f);
    }

    fpc->m_MouseLook.lookAxis = {100, 0};  // 20 degrees a frame
    frames(30);
    // 30 frames of 20 degrees. Comparing sine and cosine avoids the wrap: 600 is the same heading
    // as 240, so forward is about (-0.87, -0.5) in x and z.
    float turned = 600;
    Vec3 f = player->forward();
    EXPECT_NEAR(f.x, std::sin(glm::radians(turned)), 1e-3f);
    EXPECT_NEAR(f.z, std::cos(glm::radians(turned)), 1e-3f);
    EXPECT_NEAR(FirstPersonController::rotations.y, 20.0f, 1e-4f);
}

TEST_F(ControllerTest, FallOffALedgeStartsFromRestAndLandsWithTheSoundAndBob) {
    box("Ledge", {0, 1.5f, 0}, {4, 1, 4});  // top at 2
    placeAt({0, 2, 0});
    frames(20);
    EXPECT_TRUE(played(false).empty()) << "no landing on the way in";
    // The downward speed gained in one frame of falling.
    const float gravityStep = 9.81f * fpc->m_GravityMultiplier * float(kStep);

    setInput({0, 1});
    // Shared by both loops and not reset: leaving the ledge must happen within 200 frames, and
    // landing before the total reaches 400. The asserts after the loops catch a run that gave up.
    int guard = 0;
    while (mover->isGrounded() && ++guard < 200) frames(1);
    ASSERT_FALSE(mover->isGrounded());
    EXPECT_EQ(fpc->m_MoveDir.y, 0.0f) << "the fall starts from rest";
    frames(1);
    EXPECT_NEAR(fpc->m_MoveDir.y, -gravityStep, 1e-4f);
    frames(1);
    EXPECT_NEAR(fpc->m_MoveDir.y, -2 * gravityStep, 1e-4f);

    while (!mover->isGrounded() && ++guard < 400) frames(1);
    ASSERT_TRUE(mover->isGrounded());  // and this frame's update saw the landing
    setInput({0, 0});
    EXPECT_EQ(played(false), std::vector<std::string>{"Sounds/Land"});
    // Read before another frame runs, as more walking would move the cycle on. Landing puts the
    // next footstep half a unit away.
    EXPECT_EQ(fpc->m_NextStep, fpc->m_StepCycle + 0.5f);
    float lowest = 1e9f;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        lowest = std::min(lowest, camera->localPosition().y);
    }
    // The lowest point is sampled once a frame and can miss the true bottom of the dip, hence the
    // wider tolerance.
    EXPECT_NEAR(lowest, 0.8f - fpc->m_JumpBob.amount, 0.011f) << "the landing bob dips the view";
    EXPECT_NEAR(camera->localPosition().y, 0.8f, 1e-6f);
    EXPECT_EQ(fpc->m_JumpBob.offset, 0.0f);
}

TEST_F(ControllerTest, FootstepClipsNeverRepeat) {
    struct Case {
        std::vector<std::string> clips;
    };
    // With two or more clips, neighbours must differ. A single clip has to repeat, so that check
    // is skipped for it, and an empty list must play nothing.
    for (Case c : {Case{{"Sounds/Step1", "Sounds/Step2", "Sounds/Step3"}},
                   Case{{"Sounds/Step1", "Sounds/Step2"}}, Case{{"Sounds/Step1"}}, Case{{}}}) {
        SCOPED_TRACE(testing::Message() << c.clips.size() << " clips");
        audio.clearPlays();
        fpc->m_FootstepSounds.clear();
        for (auto& clip : c.clips) fpc->m_FootstepSounds.emplace_back(clip);
        placeAt({0, 0, -8});
        setInput({0, 1});
        run(6);
        // Stop before the next case, whose placeAt would otherwise walk on during its settling
        // frames.
        setInput({0, 0});
        auto steps = played(true);
        if (c.clips.empty()) {
            EXPECT_TRUE(steps.empty());
            continue;
        }
        // Enough steps for a repeat to show up and for each clip to have had its turn.
        ASSERT_GE(steps.size(), 10u);
        for (std::size_t i = 1; i < steps.size() && c.clips.size() > 1; ++i)
            EXPECT_NE(steps[i], steps[i - 1]) << "step " << i;
        for (auto& clip : c.clips)
            EXPECT_NE(std::find(steps.begin(), steps.end(), clip), steps.end()) << clip;
    }
}

TEST_F(ControllerTest, WalkingIntoALooseBoxPushesItAndAKinematicOneStays) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "loose");
        // Its centre is half its height above the floor, so it rests there, in the path of a
        // player walking towards +z.
        Node* crate = box("Crate", {0, 0.3f, 1.5f}, {0.6f, 0.6f, 0.6f});
        auto* body = crate->addComponent<th::Rigidbody>();
        body->mass = 1;
        body->isKinematic = kinematic;
        placeAt({0, 0, 0});
        frames(10);
        Vec3 start = crate->position();
        setInput({0, 1});
        run(2);
        setInput({0, 0});
        // Only the fact of a push is checked here; its size is worked out in the next test.
        float pushed = crate->position().z - start.z;
        if (kinematic)
            EXPECT_NEAR(pushed, 0.0f, 1e-4f);
        else
            EXPECT_GT(pushed, 0.02f);
        // Remove the crate and run a frame, so that the second case meets only its own.
        world.destroy(crate);
        frames(1);
    }
}

// The rule behind the push, on the hits the mover reports: 5 % of the mover's velocity as an impulse at
// the contact, for loose bodies only, and not while the last move touched nothing but the ground.
TEST_F(ControllerTest, MoverHitsPushLooseBodiesWithFivePercentOfTheVelocity) {
    // Far from the player's path, so the crate's velocity changes only through the hits handed
    // over below.
    Node* crate = box("Crate", {10, 0.3f, -10}, {0.6f, 0.6f, 0.6f});
    auto* body = crate->addComponent<th::Rigidbody>();
    body->mass = 2;
    frames(5);
    auto hitOn = [&](th::Rigidbody* b) {
        th::MoverHit hit;
        hit.mover = mover;
        hit.body = b;
        hit.collider = crate->getComponent<th::BoxCollider>();
        hit.node = crate;
        hit.point = crate->position() + Vec3(0, 0.2f, 0);
        return hit;
    };

    box("Wall", {0, 1, 2.5f}, {40, 2, 1});  // face at z = 2: walking diagonally slides along it
    placeAt({0, 0, 0});
    setInput({1, 1});
    run(1.5);
    // The push depends on the last move having touched more than the ground, so the sliding
    // contact has to be there first.
    ASSERT_EQ(mover->collisionFlags(), th::CollisionFlags::Sides | th::CollisionFlags::Below);
    ASSERT_GT(glm::length(mover->velocity()), 1.0f);
    struct Case {
        const char* label;
        bool withBody, kinematic;
        float share;
    };
    for (Case c : {Case{"loose", true, false, 0.05f}, Case{"kinematic", true, true, 0},
                   Case{"no body", false, false, 0}}) {
        SCOPED_TRACE(c.label);
        body->setKinematic(c.kinematic);
        // Each case measures a change, so speed left by an earlier push does not matter.
        Vec3 before = body->velocity();
        fpc->onMoverHit(hitOn(c.withBody ? body : nullptr));
        // An impulse changes velocity by impulse / mass. At 4 units a second the impulse is 0.2,
        // which moves this body of mass 2 by 0.1.
        Vec3 expected = mover->velocity() * c.share / body->mass;
        EXPECT_NEAR(glm::length(body->velocity() - before - expected), 0.0f, 1e-4f);
    }

    placeAt({0, 0, -5});  // open floor: only the ground is touched
    body->setKinematic(false);
    setInput({0, 1});
    frames(5);
    ASSERT_EQ(mover->collisionFlags(), th::CollisionFlags::Below);
    // Clears what the loose case left, so the comparison with zero can be exact.
    body->setVelocity(Vec3(0.0f));
    fpc->onMoverHit(hitOn(body));
    EXPECT_EQ(body->velocity(), Vec3(0.0f));
}

TEST_F(ControllerTest, SwitchedOffItFreezesAndOnAgainTurnsBackToItsTargets) {
    fpc->m_MouseLook.lookAxis = {150, 0};  // 30 degrees in one frame
    frames(1);
    // The axis stays as written, so leaving it set would turn another 30 degrees each frame.
    fpc->m_MouseLook.lookAxis = {0, 0};
    frames(5);
    ASSERT_NEAR(yaw(), 30.0f, 1e-3f);

    fpc->setEnabled(false);
    // Both walking and looking are asked for while the controller is off, and neither may have an
    // effect.
    setInput({0, 1});
    fpc->m_MouseLook.lookAxis = {100, 0};
    Vec3 at = player->position();
    frames(20);
    EXPECT_NEAR(glm::length(player->position() - at), 0.0f, 1e-4f);
    EXPECT_NEAR(yaw(), 30.0f, 1e-3f);

    // A new game puts the player back at the start pose while the controller is off.
    player->setEuler({0, 0, 0});
    // With no input left, only the remembered target can turn the player from 0 back to 30
    // degrees.
    fpc->m_MouseLook.lookAxis = {0, 0};
    setInput({0, 0});
    fpc->setEnabled(true);
    frames(1);
    EXPECT_NEAR(yaw(), 30.0f, 1e-3f);
}

TEST_F(ControllerTest, LeftShiftRunsAndKicksTheFieldOfView) {
    auto* cam = camera->getComponent<th::Camera>();
    frames(5);
    setInput({0, 1});
    frames(5);
    EXPECT_EQ(cam->fieldOfView, 60.0f);

    input.feedKey("LeftShift", true);
    // Half a second in, the view is still widening; the full kick of 3 degrees is there after 1.3
    // seconds.
    run(0.5);
    EXPECT_FALSE(fpc->m_IsWalking);
    EXPECT_GT(cam->fieldOfView, 60.5f);
    EXPECT_LT(cam->fieldOfView, 62.5f);
    run(0.8);
    EXPECT_NEAR(cam->fieldOfView, 63.0f, 1e-4f);
    Vec3 from = player->position();
    run(1);
    EXPECT_NEAR(glm::length(flat(player->position() - from)), fpc->m_RunSpeed, 0.05f);

    input.feedKey("LeftShift", false);
    run(1.3);
    EXPECT_TRUE(fpc->m_IsWalking);
    // Exact, as the view must return to its starting value without a remainder.
    EXPECT_EQ(cam->fieldOfView, 60.0f);
}

}  // namespace
}  // namespace game::test
