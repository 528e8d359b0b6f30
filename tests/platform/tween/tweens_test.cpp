/*
 * Runs position, scale and rotation tweens through simulated frames and checks the values they
 * give partway and at the end. A test places its nodes first, because a tween begins from the pose
 * its node has, then starts tweens whose builder takes options such as ease, axes, space and
 * delay, and lets run() advance time. Frame times are exact binary fractions, so a tween ends on
 * the very frame that uses up its duration.
 */
#include "tween_fixture.h"

namespace th::test {

// Registering the methods by name lets a tween callback refer to one by a string, as
// onComplete(pointer, "Stars") does below.
TH_DEFINE_TYPE(Receiver) {
    t.method("DestroyTrash", &Receiver::DestroyTrash)
        .method("Stars", &Receiver::Stars)
        .method("Count", &Receiver::Count);
}

namespace {

// Moves its object along x every frame, as other game code might while a tween drives y.
class Drifter : public Component {
    TH_COMPONENT(Drifter, Component)
public:
    void update() override {
        // Reading the position back each frame passes on the y that the tween wrote last; only x
        // grows, by 1 a frame.
        Vec3 p = node()->position();
        node()->setPosition({p.x + 1.0f, p.y, p.z});
    }
};
TH_DEFINE_TYPE(Drifter) {}

TEST_F(TweenTest, EachKindReachesItsTargetExactlyAtItsTime) {
    struct Case {
        TweenKind kind;
        Vec3 target;
        Vec3 half;  // reading after half the time
    };
    // Nodes start at position 0 and scale 1 and the default ease is linear, so a scale going from
    // 1 to 3 reads 2 halfway, and one going from 1 to 0 reads 0.5.
    const Case cases[] = {
        {TweenKind::Move, {2, -4, 6}, {1, -2, 3}},
        {TweenKind::Scale, {3, 3, 0}, {2, 2, 0.5f}},
        {TweenKind::Rotate, {0, 90, 0}, {0, 45, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Node* n = w.createNode("n");
        TweenBuilder b = c.kind == TweenKind::Move    ? tweens.move(n, c.target, 0.5)
                         : c.kind == TweenKind::Scale ? tweens.scale(n, c.target, 0.5)
                                                      : tweens.rotate(n, c.target, 0.5);
        TweenId id = b;
        auto read = [&] {
            return c.kind == TweenKind::Move    ? n->position()
                   : c.kind == TweenKind::Scale ? n->localScale()
                                                : n->euler();
        };
        run(0.25);
        expectVec(read(), c.half);
        // Now 0.4375 of the 0.5 seconds have passed, so the tween is still active; one more frame
        // of 1/16 second ends it.
        run(0.1875);
        EXPECT_TRUE(tweens.isActive(id));
        w.frame(kDt);
        EXPECT_FALSE(tweens.isActive(id));
        EXPECT_FALSE(tweens.isTweening(n));
        if (c.kind == TweenKind::Rotate)
            expectSameRotation(n->rotation(), eulerToQuat(c.target));
        else
            EXPECT_EQ(read(), c.target);
    }
}

TEST_F(TweenTest, SpringOvershootsThenSettlesExactlyOnTarget) {
    Node* n = w.createNode("panel");
    n->setLocalScale(Vec3(0.0f));
    tweens.scale(n, Vec3(1.0f), 0.5).ease(Ease::Spring);
    float peak = 0, lastBeforeEnd = 0;
    // 63 steps of 1/128 second stop one frame short of the 0.5 second duration; the 64th, run
    // separately below, must land on exactly 1.
    for (int i = 0; i < 63; ++i) {
        w.frame(1.0 / 128);
        peak = std::max(peak, n->localScale().x);
        lastBeforeEnd = n->localScale().x;
    }
    EXPECT_GT(peak, 1.1f);
    EXPECT_NEAR(lastBeforeEnd, 1.0f, 0.01f);  // settled in the last frames, no jump at the end
    w.frame(1.0 / 128);
    EXPECT_EQ(n->localScale(), Vec3(1.0f));
    EXPECT_EQ(easeValue(Ease::Spring, 0), 0.0f);
    EXPECT_EQ(easeValue(Ease::Spring, 1), 1.0f);
}

TEST_F(TweenTest, PerAxisTweensLeaveTheOtherAxesToOtherCode) {
    Node* n = w.createNode("bag");
    n->setPosition({0, 1, 5});
    n->setLocalEuler({0, 30, 0});
    n->addComponent<Drifter>();  // x += 1 every frame, before the tween phase
    // The 99s lie on axes the mask leaves out and must have no effect: after four frames x is 4
    // from the drift alone and z is still 5, while y is halfway from 1 to 3.
    tweens.move(n, {99, 3, 99}, 0.5).axes(Axis::Y);
    tweens.rotate(n, {120, 0, 0}, 0.5).local().axes(Axis::X);  // x passes 90 degrees
    run(0.25);
    expectVec(n->position(), {4, 2, 5});
    run(0.25);
    expectVec(n->position(), {8, 3, 5});
    expectSameRotation(n->localRotation(), eulerToQuat({120, 30, 0}));
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
    Node* a = w.createNode("a");
    a->setLocalEuler({0, 350, 0});
    // From 350 to 10 is 20 degrees forward through 360, so halfway is 0, where interpolating the
    // bare numbers would give 180. Node a turns one axis and b all three, and both must agree.
    tweens.rotate(a, {0, 10, 0}, 1).local().axes(Axis::Y);
    Node* b = w.createNode("b");
    b->setLocalEuler({0, 350, 0});
    tweens.rotate(b, {0, 10, 0}, 1).local();
    run(0.5);
    for (Node* n : {a, b}) expectSameRotation(n->localRotation(), eulerToQuat({0, 0, 0}));
    run(0.5);
    for (Node* n : {a, b}) expectSameRotation(n->localRotation(), eulerToQuat({0, 10, 0}));
}

TEST_F(TweenTest, LocalAndWorldSpaceUnderARotatedScaledParent) {
    Node* parent = w.createNode("parent");
    parent->setPosition({10, 0, 0});
    parent->setEuler({0, 90, 0});
    parent->setLocalScale(Vec3(2.0f));
    Node* local = w.createNode("local", parent);
    Node* world = w.createNode("world", parent);
    Vec3 startWorld = world->position();
    tweens.move(local, {1, 0, 0}, 0.5).local();
    tweens.rotate(local, {0, 0, 45}, 0.5).local();
    tweens.move(world, {1, 2, 3}, 0.5).world();
    tweens.rotate(world, {0, 0, 45}, 0.5).world();
    run(0.25);
    expectVec(world->position(), (startWorld + Vec3(1, 2, 3)) * 0.5f);  // a straight line in world space
    run(0.25);
    expectVec(local->localPosition(), {1, 0, 0});
    // Local (1, 0, 0) is doubled by the parent's scale and turned by its 90 degrees to (0, 0, -2),
    // then added to the parent's (10, 0, 0).
    expectVec(local->position(), {10, 0, -2});
    expectSameRotation(local->localRotation(), eulerToQuat({0, 0, 45}));
    expectVec(world->position(), {1, 2, 3});
    expectSameRotation(world->rotation(), eulerToQuat({0, 0, 45}));
}

TEST_F(TweenTest, PingPongGoesBackAndForthWithoutEnd) {
    Node* pointer = w.createNode("pointer");
    auto* r = pointer->addComponent<Receiver>();
    // Each leg takes 1 second, so half-second samples go 0.5, 1, 0.5, 0. With no end to reach, the
    // completion callback must stay silent through the 5 seconds sampled.
    TweenId id = tweens.move(pointer, {0, 1, 0}, 1).pingPong().onComplete(pointer, "Stars");
    const float expected[] = {0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f, 1};
    for (float y : expected) {
        run(0.5);
        EXPECT_NEAR(pointer->position().y, y, 1e-4f);
    }
    EXPECT_TRUE(tweens.isActive(id));
    EXPECT_TRUE(r->calls.empty());
}

TEST_F(TweenTest, PausedTweensHoldTheirValuesAndDelaysUntilResumed) {
    Node* button = w.createNode("button");
    Node* other = w.createNode("other");
    tweens.move(button, {4, 0, 0}, 1);
    // A quarter second of this delay is used up before the pause, which leaves a quarter to run
    // after the resume.
    tweens.scale(button, Vec3(2.0f), 0.5).delay(0.5);
    tweens.move(other, {4, 0, 0}, 1);
    run(0.25);
    tweens.pauseAll(button);
    run(2);
    expectVec(button->position(), {1, 0, 0});
    EXPECT_EQ(button->localScale(), Vec3(1.0f));
    EXPECT_TRUE(tweens.isTweening(button));
    EXPECT_EQ(other->position(), Vec3(4, 0, 0));  // pausing one object leaves the others running
    tweens.resumeAll(button);
    run(0.25);
    expectVec(button->position(), {2, 0, 0});
    EXPECT_EQ(button->localScale(), Vec3(1.0f));  // the rest of its delay ran out just now
    run(0.25);
    expectVec(button->position(), {3, 0, 0});
    expectVec(button->localScale(), Vec3(1.5f));
    run(0.25);
    EXPECT_EQ(button->position(), Vec3(4, 0, 0));
    EXPECT_EQ(button->localScale(), Vec3(2.0f));
}

TEST_F(TweenTest, TimeScaleSlowsTweensUnlessTheyRunOnRealTime) {
    Node* scaled = w.createNode("scaled");
    Node* real = w.createNode("real");
    tweens.move(scaled, {1, 0, 0}, 0.5);
    tweens.move(real, {1, 0, 0}, 0.5).unscaledTime();
    w.time().timeScale = 0.5;
    // At half scale only 0.25 of these 0.5 seconds reach the first tween, while the real-time one
    // gets them all and ends.
    run(0.5);
    expectVec(scaled->position(), {0.5f, 0, 0});
    EXPECT_EQ(real->position(), Vec3(1, 0, 0));
    w.time().timeScale = 0;
    run(1);
    expectVec(scaled->position(), {0.5f, 0, 0});
}

}  // namespace
}  // namespace th::test
