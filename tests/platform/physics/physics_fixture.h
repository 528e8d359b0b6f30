/*
 * Gives the physics tests a World with a PhysicsWorld attached, plus helpers that add boxes,
 * bodies, movers and event logs to it. A test places its objects, calls frames to advance the
 * simulation, then inspects nodes or the collected event strings.
 */
#pragma once
// Small worlds built in code: one physics step per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace th::test {

constexpr double kStep = 0.02;

// Writes every physics event it receives as "<event> <other object>".
class EventLog : public Component {
public:
    // Owned by the test and must outlive the logging; while null, events are dropped.
    std::vector<std::string>* out = nullptr;
    std::string prefix;
    void onTriggerEnter(Collider& o) override { put("trigger-enter", o.node()); }
    void onTriggerStay(Collider& o) override { put("trigger-stay", o.node()); }
    void onTriggerExit(Collider& o) override { put("trigger-exit", o.node()); }
    void onCollisionEnter(const Collision& c) override { put("collision-enter", c.node); }
    void onCollisionStay(const Collision& c) override { put("collision-stay", c.node); }
    void onCollisionExit(const Collision& c) override { put("collision-exit", c.node); }

private:
    // The prefix is joined without a separator: prefix "a:" and a node named Door give
    // "a:trigger-enter Door".
    void put(const char* what, Node* other) {
        if (out) out->push_back(prefix + what + " " + (other ? other->name() : "?"));
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { world.time().fixedDeltaTime = kStep; }

    Node* box(const std::string& name, Vec3 pos, Vec3 size, Node* parent = nullptr, bool trigger = false) {
        Node* n = world.createNode(name, parent);
        n->setPosition(pos);
        auto* b = n->addComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return n;
    }
    Rigidbody* body(Node* n, float mass = 1) {
        auto* rb = n->addComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
    // The slab is 1 thick, so its centre lies 0.5 below y and its top face is exactly at y.
    Node* floor(float y = 0) { return box("Floor", {0, y - 0.5f, 0}, {40, 1, 40}); }
    // A mover standing with its feet at `feet`.
    CharacterMover* mover(Vec3 feet, const std::string& name = "Player") {
        Node* n = world.createNode(name);
        auto* m = n->addComponent<CharacterMover>();
        // Half the height lifts the centre above the feet, and the skin width leaves the gap a
        // standing mover keeps from the ground.
        n->setPosition(feet + Vec3(0, m->height / 2 + m->skinWidth, 0));
        return m;
    }
    EventLog* logOn(Node* n, std::vector<std::string>& out, std::string prefix = "") {
        auto* l = n->addComponent<EventLog>();
        l->out = &out;
        l->prefix = std::move(prefix);
        return l;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kStep);
    }

    // Declared before physics, which is built from it and, by member order, destroyed first.
    World world;
    PhysicsWorld physics{world};
};

}  // namespace th::test
