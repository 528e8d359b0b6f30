/*
 * Drives a character mover through small scenes (ramp, wall, ledge, steps, door, crate) and checks
 * where it ends up. Walker turns a wished horizontal velocity into one move call per physics step
 * and counts the steps that end grounded, while Pusher records the hits the mover reports. Tests
 * that loop over cases build a fresh World and PhysicsWorld for each one, so no state carries
 * over; the others use the fixture's world. The scene is built first, then frames run, and
 * expected positions are worked out from the scene's geometry.
 */
#include <cmath>

#include "physics_fixture.h"

namespace th::test {
namespace {

// Walks the mover every physics step the way the first-person controller does: horizontal velocity
// as wished, pressed to the ground while grounded, gravity while airborne (from rest when it leaves
// the ground).
class Walker : public Component {
public:
    // Must be set before the first physics step, since fixedUpdate uses it without a check.
    CharacterMover* mover = nullptr;
    Vec3 wish{0.0f};
    Vec3 velocity{0.0f};
    int groundedSteps = 0;
    int steps = 0;
    void fixedUpdate() override {
        float dt = float(world().time().deltaTime);
        velocity.x = wish.x;
        velocity.z = wish.z;
        if (mover->isGrounded()) {
            velocity.y = -10;
        } else {
            // Drops the -10 press left from the last grounded step. Without this a fall would
            // begin at 10 units per second; with it the first airborne step moves at 0.196.
            if (wasGrounded) velocity.y = 0;
            velocity.y -= 9.81f * dt;
        }
        // Stored before the move, so the next step can tell that this move left the ground. Stored
        // after it, the value would match the next isGrounded and the reset above would not fire.
        wasGrounded = mover->isGrounded();
        mover->move(velocity * dt);
        ++steps;
        groundedSteps += mover->isGrounded();
    }

private:
    bool wasGrounded = false;
};

class Mover : public PhysicsTest {
protected:
    Walker* walker(CharacterMover* m, Vec3 wish) {
        auto* w = m->node()->addComponent<Walker>();
        w->mover = m;
        w->wish = wish;
        return w;
    }
    float feet(const CharacterMover* m) const { return m->node()->position().y - m->height / 2; }
};

TEST_F(Mover, WalksUpAGentleSlopeStayingGrounded) {
    floor();
    const float angle = glm::radians(20.0f), length = 10, thickness = 0.4f;
    // A ramp whose top face rises from the floor at x = 2.
    Vec3 lowEnd{2, 0, 0};
    Quat r = angleAxis(20, {0, 0, 1});
    // Local (-5, 0.2, 0) is the top edge at the ramp's low end. Subtracting its rotated offset
    // from lowEnd gives the centre that puts this edge on the floor at x = 2.
    Node* ramp = box("Ramp", lowEnd - r * Vec3(-length / 2, thickness / 2, 0), {length, thickness, 4});
    ramp->setRotation(r);
    CharacterMover* m = mover({-1, 0, 0});
    Walker* w = walker(m, {3, 0, 0});
    // Two seconds at 3 units per second lead from x = -1 to 5 at most.
    frames(100);
    Vec3 c = m->node()->position();
    EXPECT_GT(c.x, 4.8f);  // full speed up the slope
    // Height of the centre of the capsule's lower sphere. It is radius + skinWidth from the ramp
    // measured square to the surface, so that length divided by the cosine measured straight up.
    // The first term is the ramp's height there, 1.09 at x = 5.
    float sphere = (c.x - 2) * std::tan(angle) + (m->radius + m->skinWidth) / std::cos(angle);
    EXPECT_NEAR(c.y, sphere + m->height / 2 - m->radius, 0.1f);
    EXPECT_TRUE(m->isGrounded());
    EXPECT_GE(w->groundedSteps, w->steps - 3);
}

TEST_F(Mover, WallStopsItAtItsSkinAndItSlidesAlong) {
    struct Case {
        const char* what;
        Vec3 wish;
        float minZ;
    };
    const Case cases[] = {
        {"straight at 10 units/s", {10, 0, 0}, -0.01f},
        {"diagonally", {7, 0, 7}, 3.0f},
    };
    for (const Case& c : cases) {
        World w;
        w.time().fixedDeltaTime = kStep;
        PhysicsWorld pw(w);
        Node* ground = w.createNode("Floor");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {40, 1, 40};
        Node* wall = w.createNode("Wall");
        wall->setPosition({3, 1.5f, 0});
        // At 10 units per second a step covers 0.2 units, twice this thickness, so a mover that
        // tested just its end positions could jump across.
        wall->addComponent<BoxCollider>()->size = {0.1f, 3, 20};  // thin
        Node* player = w.createNode("Player");
        auto* m = player->addComponent<CharacterMover>();
        player->setPosition({0, 1.08f, 0});
        auto* walk = player->addComponent<Walker>();
        walk->mover = m;
        walk->wish = c.wish;
        for (int i = 0; i < 50; ++i) w.frame(kStep);
        Vec3 p = player->position();
        // The near face is at 3 - 0.05 = 2.95; the capsule's centre stops a radius and a skin
        // width short of it.
        EXPECT_NEAR(p.x, 2.95f - m->radius - m->skinWidth, 0.02f) << c.what;
        EXPECT_GE(p.z, c.minZ) << c.what;
        EXPECT_TRUE(any(m->collisionFlags() & CollisionFlags::Sides)) << c.what;
        EXPECT_TRUE(m->isGrounded()) << c.what;
    }
}

TEST_F(Mover, FallsOffALedgeWithGravityAndLandsGrounded) {
    floor();
    box("Platform", {-5, 1, 0}, {10, 2, 10});
    CharacterMover* m = mover({-2, 2, 0});
    Walker* w = walker(m, {3, 0, 0});
    frames(10);
    EXPECT_TRUE(m->isGrounded());
    EXPECT_NEAR(feet(m), 2.0f, 0.2f);
    int airborne = 0;
    float lastY = m->node()->position().y;
    float lastDrop = 0;
    bool accelerating = true;
    // While airborne is 0 the mover is still walking to the ledge at x = 0, so being grounded does
    // not end the loop; once it has fallen, landing does.
    for (int i = 0; i < 100 && (airborne == 0 || !m->isGrounded()); ++i) {
        frames(1);
        if (m->isGrounded()) continue;
        ++airborne;
        float y = m->node()->position().y;
        // The step that leaves the ground still carries the press to the ground; the fall starts after.
        if (airborne > 2 && lastY - y < lastDrop - 1e-4f) accelerating = false;
        // The third airborne frame is the first to compare two steps of free fall. The second
        // follows the pressed step, whose larger drop would look like braking.
        lastDrop = lastY - y;
        lastY = y;
    }
    EXPECT_TRUE(accelerating);
    // Falling 2 units from rest takes sqrt(2h / g) = 0.64 s, about 32 steps; the tolerance is 6
    // steps either way.
    EXPECT_NEAR(airborne * kStep, std::sqrt(2 * 2 / 9.81), 0.12);
    EXPECT_TRUE(m->isGrounded());
    frames(10);
    EXPECT_TRUE(m->isGrounded());
    EXPECT_NEAR(feet(m), 0.0f, 0.2f);
    EXPECT_GT(m->node()->position().x, 1.0f);
    EXPECT_NEAR(m->velocity().x, 3.0f, 0.05f);
    (void)w;
}

TEST_F(Mover, ClimbsStepsUpToItsStepOffset) {
    struct Case {
        float height;
        bool climbs;
    };
    // One height below and one above the mover's default step offset, which is left unset here.
    for (Case c : {Case{0.25f, true}, Case{0.45f, false}}) {
        World w;
        w.time().fixedDeltaTime = kStep;
        PhysicsWorld pw(w);
        Node* ground = w.createNode("Floor");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {40, 1, 40};
        Node* step = w.createNode("Step");
        step->setPosition({4, c.height / 2, 0});
        step->addComponent<BoxCollider>()->size = {4, c.height, 10};
        Node* player = w.createNode("Player");
        auto* m = player->addComponent<CharacterMover>();
        player->setPosition({0, 1.08f, 0});
        auto* walk = player->addComponent<Walker>();
        walk->mover = m;
        walk->wish = {3, 0, 0};
        for (int i = 0; i < 75; ++i) w.frame(kStep);
        if (c.climbs) {
            EXPECT_GT(player->position().x, 3.5f) << c.height;
            EXPECT_NEAR(player->position().y - m->height / 2, c.height, 0.2f) << c.height;
        } else {  // its round bottom rests against the step's edge
            // A sphere resting against an edge below its centre sits nearer than its radius: with
            // the edge at half the radius, 0.87 radii away. Hence 0.8 here, while the next bound
            // allows the full radius plus skin.
            EXPECT_LT(player->position().x, 2 - 0.8f * m->radius) << c.height;
            EXPECT_GT(player->position().x, 2 - m->radius - 2 * m->skinWidth) << c.height;
            EXPECT_NEAR(player->position().y - m->height / 2, 0.0f, 2 * m->skinWidth) << c.height;
        }
        EXPECT_TRUE(m->isGrounded()) << c.height;
    }
}

TEST_F(Mover, TriggerSwitchedToSolidBlocksItAndSwitchedBackLetsItThrough) {
    floor();
    Node* door = box("Door", {3, 1.5f, 0}, {0.2f, 3, 4}, nullptr, true);
    auto* leaf = door->getComponent<BoxCollider>();
    CharacterMover* m = mover({0, 0, 0});
    Walker* w = walker(m, {5, 0, 0});
    leaf->setTrigger(false);
    frames(50);
    EXPECT_NEAR(m->node()->position().x, 2.9f - m->radius - m->skinWidth, 0.02f);
    leaf->setTrigger(true);
    frames(50);
    EXPECT_GT(m->node()->position().x, 4.0f);

    // Turned solid while the capsule stands in it: pushed out, never left inside.
    w->wish = {-5, 0, 0};
    while (m->node()->position().x > 3.05f) frames(1);
    // A step moves 0.1 units and the loop ends at the first x not above 3.05, so the centre is now
    // inside the door, which spans 2.9 to 3.1.
    leaf->setTrigger(false);
    frames(1);
    EXPECT_GE(std::abs(m->node()->position().x - 3), 0.1f + m->radius - 0.01f);
    frames(20);
    EXPECT_GE(std::abs(m->node()->position().x - 3), 0.1f + m->radius - 0.01f);
}

// Pushes what it walks into the way the first-person controller does.
class Pusher : public Component {
public:
    std::vector<MoverHit> hits;
    void onMoverHit(const MoverHit& h) override {
        hits.push_back(h);
        // Skips colliders without a body, kinematic bodies, and moves that touched nothing but
        // what is underneath. The flags are compared whole, so touching floor and side together
        // still pushes.
        if (h.body && !h.body->isKinematic && h.mover->collisionFlags() != CollisionFlags::Below)
            h.body->addImpulseAtPoint(h.mover->velocity() * 0.05f, h.point);
    }
};

TEST_F(Mover, HitsNameWhatWasTouchedAndPushLooseBodies) {
    for (bool kinematic : {false, true}) {
        World w;
        w.time().fixedDeltaTime = kStep;
        PhysicsWorld pw(w);
        Node* ground = w.createNode("Floor");
        ground->setPosition({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {40, 1, 40};
        Node* crate = w.createNode("Crate");
        crate->setPosition({2, 0.5f, 0});
        crate->addComponent<BoxCollider>();
        auto* rb = crate->addComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        Node* player = w.createNode("Player");
        auto* m = player->addComponent<CharacterMover>();
        player->setPosition({0, 1.08f, 0});
        auto* walk = player->addComponent<Walker>();
        walk->mover = m;
        walk->wish = {3, 0, 0};
        auto* pusher = player->addComponent<Pusher>();
        for (int i = 0; i < 75; ++i) w.frame(kStep);

        const MoverHit* onCrate = nullptr;
        bool groundHit = false;
        for (auto& h : pusher->hits) {
            // Keeps the first contact, so its point can be checked against the crate's starting
            // face at 1.5. The pointer stays valid because no frame runs afterwards and the vector
            // no longer grows.
            if (h.node == crate && !onCrate) onCrate = &h;
            groundHit = groundHit || (h.node == ground && h.body == nullptr && h.normal.y > 0.99f);
        }
        EXPECT_TRUE(groundHit);
        ASSERT_NE(onCrate, nullptr) << kinematic;
        EXPECT_EQ(onCrate->body, rb);
        EXPECT_EQ(onCrate->collider, crate->getComponent<BoxCollider>());
        EXPECT_EQ(onCrate->mover, m);
        EXPECT_LT(onCrate->normal.x, -0.9f);  // towards the mover
        EXPECT_NEAR(onCrate->point.x, 1.5f, 0.05f);
        EXPECT_GT(onCrate->moveDirection.x, 0.0f);
        if (kinematic)
            EXPECT_EQ(crate->position().x, 2.0f);
        else
            EXPECT_GT(crate->position().x, 2.3f);
    }
}

// Moved in fixed steps (50 a second here, frames at 60), an interpolating mover is drawn between its
// last two steps: every frame moves it on by about the same distance, none stands still; moves start
// from where it really stands, and a jump made by game code shows at once.
TEST_F(Mover, AnInterpolatingMoverGlidesEveryFrameBetweenSteps) {
    floor();
    CharacterMover* m = mover({0, 0, 0});
    m->interpolate = true;
    Walker* w = walker(m, {0, 0, 0});
    frames(10);  // settled on the floor
    w->wish = {2.6f, 0, 0};
    const double frame = 1.0 / 60;
    for (int i = 0; i < 12; ++i) world.frame(frame);  // under way
    Node* n = m->node();
    float last = n->position().x;
    for (int i = 0; i < 60; ++i) {
        world.frame(frame);
        float x = n->position().x;
        // A frame should advance 2.6 / 60 = 0.043 units. Uninterpolated, it would advance 0.052 on
        // frames with a step and 0 on the others, both outside the 10% tolerance.
        EXPECT_NEAR(x - last, 2.6f * float(frame), 0.1f * 2.6f * float(frame)) << "frame " << i;
        EXPECT_LE(x, m->standingPosition().x + 1e-5f) << "drawn behind where it stands";
        EXPECT_GT(x, m->standingPosition().x - 2.6f * float(kStep) - 1e-4f) << "by less than a step";
        last = x;
    }

    // Stopped first, so a step run by the next frame does not carry the mover away from -5.
    w->wish = {0, 0, 0};
    n->setPosition({-5, n->position().y, 0});
    world.frame(frame);
    EXPECT_NEAR(n->position().x, -5, 1e-4) << "a jump, not a glide";
    EXPECT_NEAR(m->standingPosition().x, -5, 1e-4);
}

}  // namespace
}  // namespace th::test
