// The engine's contracts stop a debug or sanitizer build at the misuse, naming the contract.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/assert.h"
#include "platform/core/world.h"

namespace th {
namespace {

// Runs a callback from its update: a misuse from inside the frame.
class Meddler : public Component {
    // The base for both the misuses and the right uses that must happen during a frame: a test
    // assigns `act` after adding the component.
    TH_COMPONENT(Meddler, Component)
public:
    std::function<void(Meddler&)> act;
    void update() override {
        // An empty std::function throws when called, so a component without an action does
        // nothing.
        if (act) act(*this);
    }
};
TH_DEFINE_TYPE(Meddler) {}

// `what` labels the case in a failure trace, `run` commits the misuse, and `message` is a pattern
// that must match the error output of the dying process.
struct Misuse {
    const char* what;
    std::function<void()> run;
    const char* message;
};

TEST(ContractsDeathTest, AMisuseStopsTheProgramWithItsContract) {
    // Without the checks the misuses would simply run on and nothing would die, so the test is
    // skipped.
    if (!TH_ASSERTS) GTEST_SKIP() << "contracts are checked in debug and sanitizer builds";
    // In this style each death check starts the test program afresh instead of only forking it,
    // which is the sturdier choice if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Misuse cases[] = {
        {"a parent from another world",
         [] {
             World a, b;
             a.createNode("child", b.createNode("parent"));
         },
         "parent belongs to the same world"},
        {"a move under another world's node",
         [] {
             World a, b;
             a.createNode("n")->setParent(b.createNode("p"));
         },
         "under a node of its own world"},
        {"a destroy by another world",
         [] {
             World a, b;
             b.destroy(a.createNode("n"));
         },
         "destroyed by its own world"},
        {"a move while the tree is walked",
         [] {
             World w;
             Node* p = w.createNode("p");
             w.createNode("n");
             // `p` was created first and is passed over, as it cannot be its own parent. Moving
             // `n` then alters the tree under the running walk.
             w.forEachNode([&](Node& n) {
                 if (&n != p) n.setParent(p);
                 return true;
             });
         },
         "while forEachNode walks the tree"},
        {"a frame inside a frame",
         [] {
             World w;
             w.createNode("n")->addComponent<Meddler>()->act = [](Meddler& m) { m.world().frame(0.01); };
             w.frame(0.01);
         },
         "does not run inside a frame"},
        {"a phase hook added by a hook",
         [] {
             World w;
             w.addPhaseHook(Phase::Late, [](World& in) { in.addPhaseHook(Phase::Late, [](World&) {}); });
             w.frame(0.01);
         },
         "while the hooks run"},
        {"a delayed call to another world's component",
         [] {
             World a, b;
             auto* m = a.createNode("n")->addComponent<Meddler>();
             b.invoke(*m, "nothing", 1);
         },
         "component of this world"},
    };
    // The type is registered before any case adds a component of it. The restarted child runs this
    // test from the top, so it registers the type as well.
    registerType<Meddler>();
    for (const Misuse& m : cases) {
        SCOPED_TRACE(m.what);
        // The misuse happens in a child process, so the loop can go on to the next case.
        EXPECT_DEATH(m.run(), m.message);
    }
}

// The same calls used rightly pass in every build: a move after a walk that stopped early, a
// destroy from inside the frame (deferred), frames one after another.
TEST(Contracts, RightUsesPass) {
    registerType<Meddler>();
    World w;
    Node* p = w.createNode("p");
    Node* n = w.createNode("n");
    Node* found = nullptr;
    // The comma stores each visited node and then yields the comparison, which is false at "n" and
    // stops the walk there. `found` is thus the last node visited.
    w.forEachNode([&](Node& x) { return found = &x, x.name() != "n"; });
    ASSERT_EQ(found, n);
    n->setParent(p);
    EXPECT_EQ(n->parent(), p);
    w.createNode("m")->addComponent<Meddler>()->act = [](Meddler& m) { m.world().destroy(m.node()); };
    w.frame(0.01);
    // The node was destroyed during the previous frame's update; a further frame must run normally
    // without it.
    w.frame(0.01);
    EXPECT_FALSE(w.inFrame());
    EXPECT_EQ(w.findNode("m"), nullptr);
}

}  // namespace
}  // namespace th
