/*
 * Checks how a rigid body's simulated state and its node's pose drive each other. The tests build
 * boxes through the shared fixture, set up the body, step the world and read positions back. A
 * body's position is that of the simulation and a node's is the one drawn; with interpolation the
 * two differ by up to a step. Writes by game code go the other way, from the node into the body,
 * and take effect in a later frame. A plain fixture frame is one step of 0.02 s, so 50 of them
 * make a second.
 */
#include <cmath>

#include "physics_fixture.h"

namespace th::test {
namespace {

using Bodies = PhysicsTest;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(Bodies, FrozenVerticalPositionNeverChangesWhateverPushesIt) {
    floor();
    Node* ramp = box("Ramp", {3, 0, 0}, {2, 2, 4});
    ramp->setEuler({0, 0, 30});
    Node* ghost = box("Ghost", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody* rb = body(ghost);
    rb->constraints = Rigidbody::FreezePositionY | Rigidbody::FreezeRotation;
    const Quat start = ghost->rotation();
    for (int i = 0; i < 100; ++i) {
        rb->setVelocity({5, 3, 0});  // steered every frame, as a carried ghost is
        if (i == 10) rb->addImpulseAtPoint({0, 50, 40}, ghost->position() + Vec3(0.5f, 0.5f, 0));
        world.frame(kStep);
        // Compared exactly: a small error per step would pass a tolerance at first and add up over
        // a long carry.
        ASSERT_EQ(ghost->position().y, 0.5f) << "frame " << i;
        ASSERT_EQ(rb->velocity().y, 0.0f);
    }
    // Unhindered, 100 steps of 0.1 would have taken it to x = 10.
    EXPECT_LT(ghost->position().x, 2.0f);  // the ramp stopped it rather than lifting it
    EXPECT_GT(ghost->position().z, 0.5f);  // the impulse still moved it sideways
    EXPECT_NEAR(std::abs(glm::dot(ghost->rotation(), start)), 1.0f, 1e-6f);
}

TEST_F(Bodies, ImpulseMovesOnlyBodiesFreeToMove) {
    struct Case {
        const char* what;
        bool kinematic;
        float drag;
        int constraints;
        bool moves;
    };
    const Case cases[] = {
        {"a loose body", false, 0, Rigidbody::FreezeNone, true},
        {"a kinematic body", true, 0, Rigidbody::FreezeNone, false},
        {"an immovable item: huge drag, everything frozen", false, 1e13f, Rigidbody::FreezeAll, false},
        {"huge drag alone", false, 1e13f, Rigidbody::FreezeNone, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        Node* n = box(c.what, {x, 0.5f, 0}, {1, 1, 1});
        // Keeps the unit boxes two units apart, so that a moving one does not push the next case's
        // body.
        x += 3;
        Rigidbody* rb = body(n, 100);
        rb->isKinematic = c.kinematic;
        rb->drag = c.drag;
        rb->constraints = c.constraints;
        rb->useGravity = false;
        frames(1);
        Vec3 before = n->position();
        rb->addImpulseAtPoint({300, 0, 0}, n->position() + Vec3(-0.5f, 0.2f, 0));
        frames(20);
        Vec3 moved = n->position() - before;
        // Tested on its own, because an infinite position would pass the check for having moved.
        EXPECT_TRUE(finite(n->position()) && finite(rb->velocity())) << c.what;
        if (c.moves)
            EXPECT_GT(moved.x, 0.5f) << c.what;
        else
            EXPECT_LT(glm::length(moved), 1e-4f) << c.what;
    }
}

TEST_F(Bodies, GravityAndDragShapeTheFall) {
    Node* heavy = box("Falling", {0, 10, 0}, {1, 1, 1});
    body(heavy);
    Node* floating = box("Floating", {3, 10, 0}, {1, 1, 1});
    body(floating)->useGravity = false;
    Node* draggy = box("Draggy", {6, 10, 0}, {1, 1, 1});
    body(draggy)->drag = 5;
    frames(50);  // one second
    // Free fall gives 4.905 in a second. Bullet updates the speed before the position, so 50 steps
    // fall 9.81 * 0.02 * 0.02 * 1275, about 5.0; the tolerance covers the difference.
    EXPECT_NEAR(heavy->position().y, 10 - 9.81f / 2, 0.15f);
    EXPECT_EQ(floating->position().y, 10.0f);
    // With drag the speed tends to g / drag, so it falls much less far.
    EXPECT_GT(draggy->position().y, heavy->position().y + 2);
    EXPECT_NEAR(draggy->getComponent<Rigidbody>()->velocity().y, -9.81f / 5, 0.4f);

    physics.setGravity({0, 0, 0});
    Vec3 v = heavy->getComponent<Rigidbody>()->velocity();
    frames(10);
    // With no gravity and no drag the speed it already had must stay, neither growing nor being
    // reset.
    EXPECT_NEAR(heavy->getComponent<Rigidbody>()->velocity().y, v.y, 1e-3f);
}

TEST_F(Bodies, WritingTheObjectPoseTeleportsTheBody) {
    Node* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    frames(10);
    crate->setPosition({20, 30, 0});
    frames(1);
    EXPECT_NEAR(rb->position().x, 20, 1e-4f);
    EXPECT_LT(crate->position().y, 30.0f);
    // After ten steps it falls at about 2 units/s, so one more step costs some 0.04: just below
    // the written height, far above the old one.
    EXPECT_GT(crate->position().y, 29.0f);
}

TEST_F(Bodies, InterpolatedBodyIsDrawnBetweenItsLastTwoSteps) {
    Node* puck = box("Puck", {0, 0, 0}, {1, 1, 1});
    Rigidbody* rb = body(puck);
    rb->useGravity = false;
    rb->interpolation = Rigidbody::Interpolate;
    rb->setVelocity({10, 0, 0});
    const double frame = kStep / 2;  // two frames per step
    for (int i = 1; i <= 20; ++i) {
        world.frame(frame);
        // The third frame has t = 0.03, so the puck is drawn at 10 * (0.03 - 0.02) = 0.1. Up to t
        // = 0.02 there is no earlier step to draw from and it stays at 0.
        double t = world.time().time;
        // Drawn one step behind the simulation, moving smoothly every frame.
        EXPECT_NEAR(puck->position().x, std::max(0.0, 10 * (t - kStep)), 1e-4) << "frame " << i;
        EXPECT_NEAR(rb->position().x, 10 * world.time().fixedTime, 1e-4);
    }
    // A pose written by game code wins over the interpolation and moves the body.
    puck->setPosition({-5, 0, 0});
    world.frame(frame);
    // Two half-step frames make sure that a step runs after the write. At 0.2 units per step the
    // body is still well below -4.
    world.frame(frame);
    EXPECT_LT(rb->position().x, -4.0f);
    EXPECT_LT(puck->position().x, -4.0f);
}

TEST_F(Bodies, InstantiatedCopySimulatesOnItsOwn) {
    floor();
    Node* original = box("Crate", {0, 3, 0}, {1, 1, 1});
    body(original)->setConstraints(Rigidbody::FreezeAll);
    Node* copy = world.instantiate(*original);
    copy->setPosition({3, 3, 0});
    // Set on the copy alone: it must fall while the original, still frozen, keeps its height
    // exactly.
    copy->getComponent<Rigidbody>()->setConstraints(Rigidbody::FreezeNone);
    frames(50);
    EXPECT_EQ(original->position().y, 3.0f);
    EXPECT_NEAR(copy->position().y, 0.5f, 0.05f);
    // A collider still tied to the original's body would hang in the air with it.
    EXPECT_EQ(copy->getComponent<BoxCollider>()->attachedRigidbody(), copy->getComponent<Rigidbody>());
}

TEST_F(Bodies, TurningAnInterpolatedBodyKeepsItsMotion) {
    Node* puck = box("Puck", {0, 0, 0}, {1, 1, 1});
    Rigidbody* rb = body(puck);
    rb->useGravity = false;
    rb->interpolation = Rigidbody::Interpolate;
    rb->setVelocity({10, 0, 0});
    for (int i = 1; i <= 20; ++i) {
        world.frame(kStep / 2);
        // The drawn position lags behind the body. Taking the whole pose from this write, and not
        // just the turn, would pull the body back every frame and slow it down.
        puck->setEuler({0, 3.0f * float(i), 0});  // turned by game code every frame, as a carried ghost is
    }
    EXPECT_NEAR(rb->position().x, 10 * world.time().fixedTime, 1e-3);
    // The turn to 60 degrees is written after the last frame, so the last step saw the one before
    // it: 19 * 3 = 57.
    EXPECT_NEAR(glm::degrees(glm::angle(rb->rotation())), 57.0f, 0.5f);  // the turn before the last step
}

// A body at rest on the floor, awake or asleep, leaves its object's pose alone: nothing downstream
// (the renderer's shadow map) takes it for moving.
TEST_F(Bodies, ABodyAtRestWritesNoPose) {
    floor();
    Node* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    rb->interpolation = Rigidbody::Interpolate;
    // Fifty thirds of a step are about 0.33 s, time for the crate to settle before its version is
    // noted. With the 30 frames below it comes to about 0.53 s, well short of sleep.
    for (int i = 0; i < 50; ++i) world.frame(kStep / 3);  // steps and interpolated frames between them
    const std::uint64_t pose = crate->poseVersion();
    for (int i = 0; i < 30; ++i) world.frame(kStep / 3);
    EXPECT_FALSE(rb->isSleeping());  // still awake: Bullet waits two seconds before it sleeps
    EXPECT_EQ(crate->poseVersion(), pose);
    EXPECT_NEAR(crate->position().y, 0.5f, 1e-3f);
}

TEST_F(Bodies, DisablingTheBodyLeavesItsCollidersStatic) {
    Node* crate = box("Crate", {0, 5, 0}, {1, 1, 1});
    Rigidbody* rb = body(crate);
    auto* collider = crate->getComponent<BoxCollider>();
    frames(5);
    EXPECT_EQ(collider->attachedRigidbody(), rb);
    rb->setEnabled(false);
    float y = crate->position().y;
    frames(5);
    EXPECT_EQ(crate->position().y, y);
    EXPECT_EQ(collider->attachedRigidbody(), nullptr);
    // The ray runs from y = 20 down to -10, past the crate near 5: the collider must still be
    // found, but with no body behind it.
    auto hit = physics.raycast({0, 20, 0}, {0, -1, 0}, 30, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, collider);
    EXPECT_EQ(hit->rigidbody, nullptr);
    rb->setEnabled(true);
    frames(5);
    EXPECT_LT(crate->position().y, y);
}

}  // namespace
}  // namespace th::test
