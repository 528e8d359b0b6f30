/*
 * Checks the World's object lifecycle: the order in which component hooks run, activation through
 * the tree, destruction, scene loads, lookups and reparenting. Most hook tests give a Probe an
 * event list, advance frames, and compare the list with the exact expected sequence. This is also
 * where Probe gets its type description, with the fields and methods that can be reached by name.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "probe.h"

namespace th::test {

// The names given here are the ones that calls, delayed calls and messages look up, so renaming a
// method's string breaks callers that use it.
TH_DEFINE_TYPE(Probe) {
    t.field("label", &Probe::label)
        .field("counter", &Probe::counter)
        .field("target", &Probe::target)
        .field("buddy", &Probe::buddy)
        .field("list", &Probe::list)
        .method("bump", &Probe::bump)
        .method("setFloat", &Probe::setFloat)
        .method("take", &Probe::take)
        .method("waitTwice", &Probe::waitTwice);
}

// Inherits update from Probe and adds a late update of its own.
class LateProbe : public Probe {
    TH_COMPONENT(LateProbe, Probe)
public:
    void lateUpdate() override { log("late"); }
};
TH_DEFINE_TYPE(LateProbe) {}

// No description of its own: it is dispatched as a plain component, every hook called.
struct UndescribedProbe : Component {
    // Must be set before the first frame, as fixedUpdate uses it without a null check.
    std::vector<std::string>* events = nullptr;
    void fixedUpdate() override { events->push_back("u:fixed"); }
};

namespace {

constexpr double kDt = 1.0 / 60.0;

TEST(Lifecycle, FrameHooksReachInheritedAndUndescribedOverrides) {
    // The mask lists the per-frame hooks a described type overrides. LateProbe must keep the
    // update it inherits and add its own late update.
    EXPECT_EQ(Probe::staticType().frameHooks, kUpdate);
    EXPECT_EQ(LateProbe::staticType().frameHooks, kUpdate | kLateUpdate);
    std::vector<std::string> ev;
    World w;
    Node* n = w.createNode("a");
    auto* late = n->addComponent<LateProbe>();
    late->events = &ev;
    late->label = "l";
    auto* plain = n->addComponent<UndescribedProbe>();
    plain->events = &ev;
    // Drops whatever adding the components logged, so the comparison covers frames only.
    ev.clear();
    // A frame exactly one fixed step long runs fixedUpdate once, which makes "u:fixed" appear once
    // per frame. A different length could give none or several.
    const double step = w.time().fixedDeltaTime;  // frames of one fixed step each
    w.frame(step);
    EXPECT_EQ(ev, (std::vector<std::string>{"l:start", "u:fixed", "l:update", "l:late"}));
    ev.clear();
    // While disabled, the first probe gets no update but the other still runs. After it is enabled
    // again there is no second "l:start": start happens once in a component's life.
    late->setEnabled(false);
    w.frame(step);
    late->setEnabled(true);
    w.frame(step);
    EXPECT_EQ(
        ev, (std::vector<std::string>{"l:disable", "u:fixed", "l:enable", "u:fixed", "l:update", "l:late"}));
}

TEST(Lifecycle, HooksRunInOrderAndStartPrecedesFirstUpdate) {
    std::vector<std::string> ev;  // outlives the world, whose teardown still logs
    World w;
    Node* n = w.createNode("a");
    auto* p = n->addComponent<Probe>();
    p->events = &ev;  // set after awake/enable ran on add
    // Awake and enable already ran when the component was added, so only start and the updates are
    // expected, with start before the first update and not repeated.
    ev.clear();
    w.frame(kDt);
    w.frame(kDt);
    EXPECT_EQ(ev, (std::vector<std::string>{"p:start", "p:update", "p:update"}));
}

TEST(Lifecycle, ActivationOfAParentReachesDisabledAndEnabledChildren) {
    std::vector<std::string> ev;  // outlives the world, whose teardown still logs
    World w;
    Node* root = w.createNode("root");
    // The root is hidden before the child exists, so the probes are added without waking and their
    // events and labels can be set in time.
    root->setActive(false);
    Node* child = w.createNode("child", root);
    auto* on = child->addComponent<Probe>();
    on->events = &ev;
    on->label = "on";
    auto* off = child->addComponent<Probe>();
    off->events = &ev;
    off->label = "off";
    off->setEnabled(false);
    EXPECT_TRUE(ev.empty());  // nothing runs while the object is not shown
    root->setActive(true);
    // Becoming shown wakes a disabled component too, but only an enabled one gets its enable hook.
    EXPECT_EQ(ev, (std::vector<std::string>{"on:awake", "on:enable", "off:awake"}));
    ev.clear();
    root->setActive(false);
    // "off" was never enabled, so it has nothing to disable. The child's own active flag is
    // untouched: it is hidden only through its parent.
    EXPECT_EQ(ev, (std::vector<std::string>{"on:disable"}));
    EXPECT_FALSE(child->shown());
    EXPECT_TRUE(child->activeSelf());
}

TEST(Lifecycle, DestroyedObjectReadsNullAfterTheFrameWithItsChildren) {
    std::vector<std::string> ev;  // outlives the world, whose teardown still logs
    World w;
    Node* root = w.createNode("root");
    Node* child = w.createNode("child", root);
    auto* p = child->addComponent<Probe>();
    p->events = &ev;
    Ref<Node> rootRef = root, childRef = child;
    Ref<Probe> probeRef = p;
    w.frame(kDt);
    // Requested between frames, the destruction is carried out by the next one. It takes the child
    // and its probe along, and all three references then read null.
    w.destroy(root);
    EXPECT_TRUE(rootRef);  // still there until the end of the frame
    w.frame(kDt);
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(ev.back(), "p:destroy");
    // Disable comes before destroy, so a component can still undo in one what it set up in enable.
    EXPECT_EQ(ev[ev.size() - 2], "p:disable");
    EXPECT_EQ(w.findNode("child"), nullptr);
}

TEST(Lifecycle, DestroyingAComponentLeavesItsObject) {
    World w;
    Node* n = w.createNode("n");
    auto* p = n->addComponent<Probe>();
    Ref<Probe> ref = p;
    // A component is removed with the same delay as a node, and its node stays behind, empty.
    w.destroy(p);
    w.frame(kDt);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(n->components().empty());
}

TEST(Lifecycle, SceneLoadTakesEffectNextFrameAndKeepsMarkedObjects) {
    World w;
    int loads = 0;
    w.setBuildScenes({"Start", "SampleScene"});
    // The loader stands in for real scene files: it counts the loads and creates one node named
    // after the scene, so the test can tell which scene is present.
    w.setSceneLoader([&](World& world, const std::string& name) {
        ++loads;
        world.createNode("from " + name);
        return true;
    });
    ASSERT_TRUE(w.loadSceneNow("Start"));
    Node* kept = w.createNode("kept");
    w.keepAcrossLoads(kept);
    Ref<Node> keptRef = kept;
    Ref<Node> old = w.findNode("from Start");
    // Index 1 refers to the list given to setBuildScenes, so this asks for "SampleScene".
    w.loadScene(1);
    EXPECT_TRUE(old);  // not before the next frame
    w.frame(kDt);
    EXPECT_FALSE(old);
    EXPECT_TRUE(keptRef);
    EXPECT_NE(w.findNode("from SampleScene"), nullptr);
    EXPECT_EQ(w.sceneName(), "SampleScene");
    // One immediate load and one deferred load; the deferred one must not run twice.
    EXPECT_EQ(loads, 2);
}

TEST(Lifecycle, FindFirstSkipsHiddenAndDisabled) {
    World w;
    Node* a = w.createNode("a");
    // Three candidates in creation order: a disabled component, one on a hidden node, and a usable
    // one. Only the last may be found, so being first in order is not enough.
    a->addComponent<Probe>()->setEnabled(false);
    Node* b = w.createNode("b");
    b->setActive(false);
    b->addComponent<Probe>();
    Node* c = w.createNode("c");
    auto* pc = c->addComponent<Probe>();
    EXPECT_EQ(w.findFirst<Probe>(), pc);
    EXPECT_EQ(w.findNode("b"), nullptr);
    EXPECT_EQ(w.findByPath("/c"), c);
}

TEST(Lifecycle, PathsSelectByNameAndIndex) {
    World w;
    Node* canvas = w.createNode("Canvas");
    w.createNode("Panel", canvas);
    Node* second = w.createNode("Main Menu", canvas);
    Node* leaf = w.createNode("Play", second);
    EXPECT_EQ(w.findByPath("/Canvas/Main Menu/Play"), leaf);
    // "#1" picks a child by position, counted from zero, so this is the second child of Canvas and
    // then its first. An index beyond the last child gives null.
    EXPECT_EQ(w.findByPath("/Canvas/#1/#0"), leaf);
    EXPECT_EQ(w.findByPath("/Canvas/#7"), nullptr);
    EXPECT_EQ(w.findByPath("/#18446744073709551616"), nullptr);  // 2^64: no index wraps round to #0
    EXPECT_EQ(w.findByPath("/Nope"), nullptr);
    EXPECT_EQ(leaf->path(), "/Canvas/Main Menu/Play");
    leaf->setSiblingIndex(0);
    // Moves the node ahead of Panel, from index 1 to 0; the call before it covers a node that is
    // already in place as an only child.
    second->setSiblingIndex(0);
    EXPECT_EQ(second->siblingIndex(), 0);
}

TEST(Lifecycle, ReparentingKeepsWorldPose) {
    World w;
    Node* a = w.createNode("a");
    a->setPosition({10, 0, 0});
    a->setEuler({0, 90, 0});
    Node* b = w.createNode("b");
    b->setPosition({1, 2, 3});
    // The local pose must be recomputed against the moved and turned parent for the world position
    // to stay at (1, 2, 3). The rotation introduces rounding, hence the tolerance.
    b->setParent(a);
    EXPECT_NEAR(b->position().x, 1, 1e-4);
    EXPECT_NEAR(b->position().y, 2, 1e-4);
    EXPECT_NEAR(b->position().z, 3, 1e-4);
    // Moving the parent by 10 along world x carries the child from 1 to 11, whatever the parent's
    // rotation, which shows it is really attached.
    a->setPosition({20, 0, 0});
    EXPECT_NEAR(b->position().x, 11, 1e-4);
    b->setParent(b);  // refused: would make a cycle
    EXPECT_EQ(b->parent(), a);
}

}  // namespace
}  // namespace th::test
