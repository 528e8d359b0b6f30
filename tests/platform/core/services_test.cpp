// Services and objects belong to one world: links that let go in either order, phase steps that stop
// with their service, services a world makes and owns itself, and an object table per world.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/world.h"

namespace th {
namespace {

// A service stepped in two phases, counting its steps.
struct Counter {
    explicit Counter(World& w) {
        link.provide<Counter>(w, this);
        link.onPhase(Phase::Input, [this] { ++inputs; });
        link.onPhase(Phase::Late, [this] { ++lates; });
    }
    int inputs = 0, lates = 0;
    ServiceLink link;
};

TEST(WorldServices, ALinkedServiceIsSteppedUntilItGoesAndTheWorldThenForgetsIt) {
    World world;
    auto counter = std::make_unique<Counter>(world);
    world.frame(0.02);
    world.frame(0.02);
    EXPECT_EQ(world.service<Counter>(), counter.get());
    EXPECT_EQ(counter->inputs, 2);
    EXPECT_EQ(counter->lates, 2);

    counter.reset();
    EXPECT_EQ(world.service<Counter>(), nullptr);
    world.frame(0.02);  // no step reaches the freed service
}

TEST(WorldServices, AServiceMayOutliveItsWorld) {
    auto world = std::make_unique<World>();
    Counter counter(*world);
    world->frame(0.02);
    world.reset();
    EXPECT_EQ(counter.link.world(), nullptr);
    counter.link.release();  // and its own end touches nothing
}

TEST(WorldServices, ANewProviderReplacesTheOldOneWhoseEndLeavesItInPlace) {
    World world;
    auto first = std::make_unique<Counter>(world);
    Counter second(world);
    EXPECT_EQ(world.service<Counter>(), &second);
    first.reset();
    EXPECT_EQ(world.service<Counter>(), &second);
    world.frame(0.02);
    EXPECT_EQ(second.inputs, 1);
}

TEST(WorldServices, AStepRemovedWhileTheStepsRunIsNotCalledAgain) {
    World world;
    auto counter = std::make_unique<Counter>(world);
    world.addPhaseHook(Phase::Input, [&](World&) { counter.reset(); });  // runs after the counter's
    world.frame(0.02);
    EXPECT_EQ(counter, nullptr);
    world.frame(0.02);
}

// A service nobody set up, kept for its world: two worlds never share one, and it is still there for
// the world's objects as they go.
std::vector<std::string> trail;

struct Notes {
    ~Notes() { trail.push_back("notes gone"); }
    std::vector<std::string> lines;
};

struct WritesOnDestroy : Component {
    void onDestroy() override {
        world().ensureService<Notes>().lines.push_back("bye");
        trail.push_back("object destroyed");
    }
};

TEST(WorldServices, EachWorldMakesItsOwnServiceAndKeepsItPastItsObjects) {
    {
        World a, b;
        Notes& notesA = a.ensureService<Notes>();
        EXPECT_EQ(&a.ensureService<Notes>(), &notesA);
        EXPECT_NE(&b.ensureService<Notes>(), &notesA);
        notesA.lines.push_back("a");
        EXPECT_TRUE(b.ensureService<Notes>().lines.empty());
    }
    trail.clear();
    auto world = std::make_unique<World>();
    world->ensureService<Notes>();
    world->createNode("Writer")->addComponent<WritesOnDestroy>();
    world->frame(0.02);
    world.reset();
    EXPECT_EQ(trail, (std::vector<std::string>{"object destroyed", "notes gone"}));
}

TEST(WorldObjects, EachWorldNumbersItsOwnAndAHandlePastItsWorldReadsNull) {
    auto a = std::make_unique<World>();
    Node* first = a->createNode("First");
    Ref<Node> intoB;
    {
        World b;
        for (int i = 0; i < 5; ++i) b.createNode("Other");
        intoB = b.createNode("Last");
        EXPECT_EQ(a->createNode("Second")->slot(), first->slot() + 1);  // none taken by b
        EXPECT_TRUE(intoB);
    }
    EXPECT_FALSE(intoB);
    const Ref<Node> stale = first;
    const std::uint64_t staleId = first->instanceId();
    a.reset();
    World c;  // in the table place a had, with the same slots
    for (int i = 0; i < 8; ++i) EXPECT_NE(c.createNode("New")->instanceId(), staleId);
    EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace th
