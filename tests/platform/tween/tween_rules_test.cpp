#include "platform/core/log.h"
#include "tween_fixture.h"

namespace th::test {
namespace {

// A chain of tweens whose completion calls start the next one, as the plastering trowel does.
class Stroker : public Component {
    TH_COMPONENT(Stroker, Component)
public:
    Ref<Node> trowel;
    Ref<Node> crowd;  // many tweens, cancelled and made anew inside a completion call
    std::vector<std::string> calls;
    Vec3 trowelAtMoveUp{0.0f};

    Tweens& tweens() { return *world().service<Tweens>(); }
    void note(const char* what) {
        calls.push_back(std::string(what) + "@" + std::to_string(world().time().time));
    }

    void MoveUp(Node* wall) {
        note(wall ? "MoveUp(wall)" : "MoveUp()");
        trowelAtMoveUp = trowel->position();
        tweens()
            .move(trowel.get(), trowel->localPosition() + Vec3(0, 0.25f, 0), 0.5)
            .local()
            .onComplete(node(), "MoveDown");
    }
    void MoveDown() {
        note("MoveDown");
        tweens()
            .move(trowel.get(), trowel->localPosition() - Vec3(0, 0.5f, 0), 0.5)
            .local()
            .onComplete(node(), "MoveToOrg");
    }
    void MoveToOrg() {
        note("MoveToOrg");
        tweens().move(trowel.get(), Vec3(0.0f), 0.25).local();
        tweens().rotate(trowel.get(), Vec3(0.0f), 0.25).local();
        tweens().cancelAll(crowd.get());
        for (int i = 0; i < 300; ++i) tweens().scale(crowd.get(), Vec3(float(i)), 1);
    }
};
TH_DEFINE_TYPE(Stroker) {
    t.method("MoveUp", &Stroker::MoveUp)
        .method("MoveDown", &Stroker::MoveDown)
        .method("MoveToOrg", &Stroker::MoveToOrg);
}

// Starts a door swing from its update when asked, as a tap handler does.
class Swinger : public Component {
    TH_COMPONENT(Swinger, Component)
public:
    bool tap = false;
    void update() override {
        if (!tap) return;
        tap = false;
        world().service<Tweens>()->rotate(node(), {0, 90, 0}, 0.5).local().onComplete(node(), "Stars");
    }
};
TH_DEFINE_TYPE(Swinger) {}

TEST_F(TweenTest, DelayedTweenOfTheSameKindTakesOverOnlyWhenItsDelayIsOver) {
    Node* n = w.createNode("notice");
    auto* r = n->addComponent<Receiver>();
    TweenId first = tweens.move(n, {4, 0, 0}, 1).onComplete(n, "Stars");
    tweens.move(n, {0, 8, 0}, 0.5).axes(Axis::Y).delay(0.5);
    tweens.scale(n, Vec3(3.0f), 1);  // another kind runs on regardless
    run(0.25);
    expectVec(n->position(), {1, 0, 0});
    run(0.1875);
    expectVec(n->position(), {1.75f, 0, 0});
    EXPECT_TRUE(tweens.isActive(first));
    w.frame(kDt);  // at 0.5 s the delayed one begins: the older move stops where it is
    EXPECT_FALSE(tweens.isActive(first));
    expectVec(n->position(), {2, 0, 0});
    run(0.5);
    expectVec(n->position(), {2, 8, 0});
    run(1);
    expectVec(n->position(), {2, 8, 0});
    EXPECT_EQ(n->localScale(), Vec3(3.0f));
    EXPECT_TRUE(r->calls.empty());  // a stopped tween makes no completion call
}

TEST_F(TweenTest, StartValuesAreReadWhenTheDelayIsOver) {
    Node* n = w.createNode("star");
    tweens.move(n, {10, 0, 0}, 1).delay(0.5);
    run(0.25);
    EXPECT_EQ(n->position(), Vec3(0.0f));
    n->setPosition({6, 0, 0});
    run(0.75);
    expectVec(n->position(), {8, 0, 0});
}

TEST_F(TweenTest, CompletionCallsReachEveryReceiverWithTheirArgument) {
    Node* controller = w.createNode("controller");
    auto* a = controller->addComponent<Receiver>();
    auto* b = controller->addComponent<Receiver>();
    Node* bag = w.createNode("bag");
    tweens.move(bag, {0, -2, 3}, 0.5)
        .axes(Axis::Y | Axis::Z)
        .delay(0.5)
        .onComplete(controller, "DestroyTrash", Ref<Node>(bag));
    tweens.scale(bag, Vec3(2.0f), 0.25).onComplete(controller, "Count", 7);
    run(0.9375);
    EXPECT_EQ(a->calls.size(), 1u);  // only the count so far
    w.frame(kDt);
    for (Receiver* r : {a, b}) {
        ASSERT_EQ(r->calls.size(), 2u);
        EXPECT_EQ(r->calls[0].method, "Count");
        EXPECT_EQ(r->calls[0].number, 7);
        EXPECT_DOUBLE_EQ(r->calls[0].time, 0.25);
        EXPECT_EQ(r->calls[1].method, "DestroyTrash");
        EXPECT_EQ(r->calls[1].object.get(), bag);
        EXPECT_DOUBLE_EQ(r->calls[1].time, 1.0);
    }
}

TEST_F(TweenTest, CompletionChainsRunInOrderAndMayStartAndCancelTweens) {
    Node* controller = w.createNode("controller");
    auto* s = controller->addComponent<Stroker>();
    Node* trowel = w.createNode("trowel", controller);
    Node* wall = w.createNode("wall");
    s->trowel = trowel;
    s->crowd = w.createNode("crowd");
    for (int i = 0; i < 50; ++i) tweens.move(s->crowd.get(), Vec3(float(i)), 1).delay(5);
    // The move, made later, ends in the same frame as the rotation whose completion reads where
    // the trowel is: it must have stepped by then.
    tweens.rotate(trowel, {0, 0, 90}, 0.25).local().onComplete(controller, "MoveUp", Ref<Node>(wall));
    tweens.move(trowel, {0, 1, 2}, 0.25);
    run(1.5);
    EXPECT_EQ(s->calls,
              (std::vector<std::string>{"MoveUp(wall)@0.250000", "MoveDown@0.750000", "MoveToOrg@1.250000"}));
    EXPECT_EQ(s->trowelAtMoveUp, Vec3(0, 1, 2));
    EXPECT_EQ(trowel->localPosition(), Vec3(0.0f));
    expectSameRotation(trowel->localRotation(), Quat(1, 0, 0, 0));
    EXPECT_FALSE(tweens.isTweening(trowel));
    run(1);
    EXPECT_EQ(s->crowd->localScale(), Vec3(299.0f));  // the last scale tween made took over
    EXPECT_EQ(s->crowd->position(), Vec3(0.0f));      // the cancelled moves never ran on
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsAtThatFramesTime) {
    Node* door = w.createNode("door");
    auto* sw = door->addComponent<Swinger>();
    auto* r = door->addComponent<Receiver>();
    run(0.25);
    sw->tap = true;
    run(0.5);  // the tap frame at 0.3125, then the swing's first 0.4375 s
    ASSERT_TRUE(r->calls.empty());
    w.frame(kDt);
    ASSERT_EQ(r->calls.size(), 1u);
    EXPECT_DOUBLE_EQ(r->calls[0].time, 0.3125 + 0.5);
}

TEST_F(TweenTest, DestroyedObjectsEndTheirTweensSilently) {
    Node* controller = w.createNode("controller");
    auto* r = controller->addComponent<Receiver>();
    Node* bag = w.createNode("bag");
    Node* gone = w.createNode("goneTarget");
    Node* moved = w.createNode("moved");
    tweens.move(bag, {0, 5, 0}, 0.5).onComplete(controller, "Stars");
    tweens.move(moved, {0, 5, 0}, 0.5).onComplete(gone, "Stars");
    run(0.25);
    w.destroy(bag);
    w.destroy(gone);
    Log::clear();
    run(0.5);
    EXPECT_TRUE(r->calls.empty());
    EXPECT_TRUE(Log::lines().empty());
    EXPECT_EQ(moved->position(), Vec3(0, 5, 0));
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, CancelledAndMistakenTweensDoNothingHarmful) {
    Node* n = w.createNode("n");
    auto* r = n->addComponent<Receiver>();
    tweens.scale(n, Vec3(2.0f), 0.5).delay(0.25);
    TweenId stale = tweens.move(n, {1, 0, 0}, 0.5).onComplete(n, "Stars");
    run(0.25);
    tweens.cancel(stale);
    tweens.cancel(stale);
    tweens.cancelAll(n);
    EXPECT_FALSE(tweens.isTweening(n));
    w.frame(kDt);
    // Takes over the cancelled move's storage; the old id must not reach it.
    TweenId fresh = tweens.move(n, {0, 0, 1}, 0.25).axes(Axis::Z).onComplete(n, "NoSuchMethod");
    EXPECT_NE(fresh, stale);
    tweens.pause(stale);
    tweens.cancel(stale);
    Log::clear();
    run(0.5);
    expectVec(n->position(), {0.5f, 0, 1});
    EXPECT_EQ(n->localScale(), Vec3(1.0f));
    EXPECT_TRUE(r->calls.empty());
    EXPECT_TRUE(Log::contains("message \"NoSuchMethod\" has no receiver on /n"));

    Log::clear();
    TweenId none = tweens.move(nullptr, {1, 1, 1}, 1).delay(1).onComplete(n, "Stars");
    EXPECT_FALSE(none);
    EXPECT_FALSE(Log::lines().empty());
    tweens.move(n, {1, 1, 1}, 0).onComplete(nullptr, "Stars");
    w.frame(kDt);
    EXPECT_EQ(n->position(), Vec3(1, 1, 1));  // zero time jumps at the next step
}

}  // namespace
}  // namespace th::test
