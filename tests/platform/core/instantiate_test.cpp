/*
 * Checks that World::instantiate yields an independent copy of a node tree, with its components
 * and their field values. The tests fill a template's Probe, instantiate it, and inspect the
 * copy's references, active state and place among its siblings.
 */
#include <gtest/gtest.h>

#include "probe.h"

namespace th::test {
namespace {

TEST(Instantiate, InsideReferencesPointAtTheCopyOutsideOnesStay) {
    World w;
    Node* outside = w.createNode("outside");
    Node* tmpl = w.createNode("template");
    Node* inner = w.createNode("inner", tmpl);
    auto* rootProbe = tmpl->addComponent<Probe>();
    auto* innerProbe = inner->addComponent<Probe>();
    rootProbe->target = inner;
    rootProbe->buddy = innerProbe;
    // The list mixes a node inside the template, one outside and a null, so each element must be
    // handled on its own: redirected, kept or left null.
    rootProbe->list = {inner, outside, nullptr};
    rootProbe->counter = 7;
    rootProbe->label = "copied";
    innerProbe->target = outside;

    Node* copy = w.instantiate(*tmpl);
    auto* c = copy->getComponent<Probe>();
    ASSERT_NE(c, nullptr);
    Node* copyInner = copy->child(0);
    EXPECT_EQ(c->target.get(), copyInner);
    EXPECT_EQ(c->buddy.get(), copyInner->getComponent<Probe>());
    EXPECT_EQ(c->list[0].get(), copyInner);
    EXPECT_EQ(c->list[1].get(), outside);
    EXPECT_EQ(c->list[2].get(), nullptr);
    EXPECT_EQ(copyInner->getComponent<Probe>()->target.get(), outside);
    EXPECT_EQ(c->counter, 7);
    EXPECT_EQ(c->label, "copied");
    EXPECT_EQ(copy->name(), "template");
}

TEST(Instantiate, CopyOfAnInactiveTemplateStaysInactiveUntilActivated) {
    std::vector<std::string> ev;  // outlives the world, whose teardown still logs
    World w;
    Node* tmpl = w.createNode("house");
    // Hidden before the component is added, so the template itself never wakes.
    tmpl->setActive(false);
    auto* p = tmpl->addComponent<Probe>();
    p->label = "copy";
    Node* copy = w.instantiate(*tmpl);
    // Attached in time, since the copy has not woken yet. The "copy:" prefix in the events shows
    // the label had been copied before awake ran.
    copy->getComponent<Probe>()->events = &ev;
    EXPECT_FALSE(copy->shown());
    copy->setActive(true);
    EXPECT_EQ(ev, (std::vector<std::string>{"copy:awake", "copy:enable"}));
}

TEST(Instantiate, UnderAParentAndFromStorage) {
    World w;
    Node* store = w.createStorageNode("prefab");
    store->addComponent<Probe>();
    EXPECT_FALSE(store->shown());
    Node* parent = w.createNode("content");
    Node* a = w.instantiate(*store, parent);
    // The stored node can be instantiated repeatedly; the second copy lands after the first, at
    // index 1.
    Node* b = w.instantiate(*store, parent);
    EXPECT_TRUE(a->shown());
    EXPECT_EQ(parent->childCount(), 2u);
    EXPECT_EQ(b->siblingIndex(), 1);
    EXPECT_EQ(w.findByPath("/prefab"), nullptr);  // storage is not part of the scene
}

}  // namespace
}  // namespace th::test
