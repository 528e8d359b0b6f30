/*
 * Checks which trigger and collision events reach which objects, and in what order. Event logs
 * attached to nodes write a line such as "trigger-enter Ball" for each event they hear; the tests
 * step the world and compare the logs. Folding hides how many steps a contact lasted, and the
 * order check looks for a stay or exit with no open contact, or a second enter. Contacts end here
 * by moving apart, by a teleport, by hiding, disabling or destroying an object, and by switching a
 * trigger solid, also from inside a handler.
 */
#include <algorithm>
#include <map>
#include <sstream>

#include "physics_fixture.h"

namespace th::test {
namespace {

using Contacts = PhysicsTest;

// The log with runs of equal lines folded into one.
std::vector<std::string> folded(const std::vector<std::string>& log) {
    // The number of stays depends on how many steps a contact lasts, which most tests don't care
    // about: enter, stay, stay, exit becomes enter, stay, exit.
    std::vector<std::string> out;
    for (auto& l : log)
        if (out.empty() || out.back() != l) out.push_back(l);
    return out;
}

// Every receiver/other/kind sees enter, stays, exit, in that order, and nothing between an exit and the
// next enter. Returns the first line that breaks this, or "".
std::string firstMisordered(const std::vector<std::string>& log) {
    // Whether a contact is open, by kind and other object; a key not seen before starts as false,
    // so closed.
    std::map<std::string, bool> open;
    for (auto& line : log) {
        std::istringstream in(line);
        std::string event, other;
        in >> event >> other;
        // Splits "trigger-enter" into "trigger" and "enter". The other object's name is read up to
        // a space, so names in a checked log must be single words.
        auto dash = event.rfind('-');
        // The kind is part of the key, because a trigger contact and a solid one with the same
        // object are separate and may follow each other.
        std::string key = event.substr(0, dash) + " " + other;
        std::string phase = event.substr(dash + 1);
        bool& o = open[key];
        // An enter is wrong while the contact is open, a stay or exit while it is closed. For
        // enter, exit, stay the last line is returned.
        if (phase == "enter" ? o : !o) return line;
        // A stay leaves the contact open. A log that stops before the exit passes, since the
        // contact may simply still be going on.
        o = phase != "exit";
    }
    return "";
}

class Ball : public PhysicsTest {
protected:
    // A weightless ball rolling along +x at 5 units/s, starting at x = start.
    Node* ball(float start = -2) {
        Node* n = world.createNode("Ball");
        n->setPosition({start, 0, 0});
        n->addComponent<SphereCollider>()->radius = 0.25f;
        Rigidbody* rb = body(n);
        rb->useGravity = false;
        rb->setVelocity({5, 0, 0});
        return n;
    }
};

TEST_F(Ball, PassingThroughATriggerEntersStaysAndExitsOnBothSides) {
    std::vector<std::string> zoneLog, ballLog;
    Node* zone = box("Zone", {0, 0, 0}, {1, 1, 1}, nullptr, true);
    logOn(zone, zoneLog);
    logOn(ball(), ballLog);
    // At 0.1 per step the ball gets from -2 to 4, well past the zone's far side at 0.5.
    frames(60);
    std::vector<std::string> expectZone{"trigger-enter Ball", "trigger-stay Ball", "trigger-exit Ball"};
    std::vector<std::string> expectBall{"trigger-enter Zone", "trigger-stay Zone", "trigger-exit Zone"};
    EXPECT_EQ(folded(zoneLog), expectZone);
    EXPECT_EQ(folded(ballLog), expectBall);
    // About 1.5 units of overlap at 0.1 per step.
    EXPECT_NEAR(double(zoneLog.size()), 15, 3);
}

TEST_F(Contacts, TriggerOnAChildOfABodyReportsToTheChildAndTheBody) {
    std::vector<std::string> cartLog, probeLog;
    Node* cart = world.createNode("Cart");
    cart->setPosition({-2, 0, 0});
    Rigidbody* rb = body(cart);
    rb->useGravity = false;
    rb->setVelocity({5, 0, 0});
    // The cart has a body but no collider of its own, so what it hears comes through this child.
    Node* probe = box("Probe", {-2, 0, 0}, {0.5f, 0.5f, 0.5f}, cart, true);
    logOn(cart, cartLog);
    logOn(probe, probeLog);
    box("Zone", {0, 0, 0}, {1, 1, 1}, nullptr, true);
    frames(60);
    EXPECT_EQ(folded(probeLog),
              (std::vector<std::string>{"trigger-enter Zone", "trigger-stay Zone", "trigger-exit Zone"}));
    // Compared unfolded: the body hears each event of its child's collider, as often and in the
    // same order.
    EXPECT_EQ(cartLog, probeLog);
    EXPECT_GT(cart->position().x, 2.0f);
}

TEST_F(Contacts, BoxLandingOnTheFloorCollidesWithContactsAndRelativeVelocity) {
    std::vector<std::string> boxLog, floorLog;
    Node* ground = floor();
    logOn(ground, floorLog);
    Node* crate = box("Crate", {0, 1.5f, 0}, {1, 1, 1});
    body(crate);
    struct Probe : Component {
        Vec3 normal{0.0f};
        Vec3 relative{0.0f};
        std::size_t contacts = 0;
        void onCollisionEnter(const Collision& c) override {
            contacts = c.contacts.size();
            // With no contact points the normal stays zero and the check on its y below fails,
            // instead of this reading past the end.
            if (!c.contacts.empty()) normal = c.contacts[0].normal;
            relative = c.relativeVelocity;
        }
    };
    auto* probe = crate->addComponent<Probe>();
    logOn(crate, boxLog);
    // A drop of one unit takes about 0.45 s, so 80 steps, or 1.6 s, leave time to land and come to
    // rest.
    frames(80);
    EXPECT_EQ(folded(boxLog), (std::vector<std::string>{"collision-enter Floor", "collision-stay Floor"}));
    EXPECT_EQ(folded(floorLog), (std::vector<std::string>{"collision-enter Crate", "collision-stay Crate"}));
    EXPECT_GT(probe->contacts, 0u);
    EXPECT_NEAR(probe->normal.y, 1.0f, 1e-3f);  // from the floor towards the crate
    EXPECT_GT(probe->relative.y, 1.0f);         // the floor rises towards the falling crate
    EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);

    crate->setPosition({0, 5, 0});  // lifted away by game code
    // The contact ends by a written pose and not by motion, and both sides must still hear of it.
    frames(2);
    EXPECT_EQ(boxLog.back(), "collision-exit Floor");
    EXPECT_EQ(floorLog.back(), "collision-exit Crate");
}

TEST_F(Contacts, OnlyPairsWithATriggerOrANonKinematicBodyReport) {
    struct Case {
        const char* what;
        bool kinematic;
        bool trigger;
        const char* expected;  // first event the static side hears, or "" for none
    };
    const Case cases[] = {
        {"kinematic in a trigger", true, true, "trigger-enter Mover"},
        {"kinematic against a solid", true, false, ""},
        {"dynamic against a solid", false, false, "collision-enter Mover"},
    };
    for (const Case& c : cases) {
        World w;
        w.time().fixedDeltaTime = kStep;
        // Each case has its own world, so no body or contact is left over from the one before. The
        // physics is declared after the world it works on and so is destroyed before it.
        PhysicsWorld pw(w);
        std::vector<std::string> log;
        Node* still = w.createNode("Still");
        auto* sb = still->addComponent<BoxCollider>();
        sb->isTrigger = c.trigger;
        auto* l = still->addComponent<EventLog>();
        l->out = &log;
        Node* mover = w.createNode("Mover");
        // The two overlap from the start, so a single step is enough to raise the first event.
        mover->setPosition({0.5f, 0, 0});
        mover->addComponent<BoxCollider>();
        auto* rb = mover->addComponent<Rigidbody>();
        rb->isKinematic = c.kinematic;
        rb->useGravity = false;
        w.frame(kStep);
        EXPECT_EQ(log.empty() ? std::string() : log.front(), c.expected) << c.what;
    }
}

TEST_F(Ball, DeactivatingOrDisablingMidContactEndsIt) {
    std::vector<std::string> zoneLog, ballLog;
    Node* zone = box("Zone", {0, 0, 0}, {3, 3, 3}, nullptr, true);
    logOn(zone, zoneLog);
    Node* b = ball(0);
    // Stands still inside the zone, so the contact can end just by what the test does to it.
    b->getComponent<Rigidbody>()->setVelocity({0, 0, 0});
    logOn(b, ballLog);
    frames(3);
    b->setActive(false);
    frames(3);
    EXPECT_EQ(zoneLog.back(), "trigger-exit Ball");
    EXPECT_EQ(ballLog.back(), "trigger-stay Zone");  // an object that left hears nothing more
    b->setActive(true);
    frames(2);
    // Coming back opens a new contact with an enter of its own, rather than going on with stays.
    EXPECT_EQ(folded(zoneLog),
              (std::vector<std::string>{"trigger-enter Ball", "trigger-stay Ball", "trigger-exit Ball",
                                        "trigger-enter Ball", "trigger-stay Ball"}));
    ballLog.clear();
    zone->getComponent<BoxCollider>()->setEnabled(false);
    frames(2);
    // This time the ball is still active and the other side leaves, so the ball is the one that
    // hears the exit.
    EXPECT_EQ(folded(ballLog), (std::vector<std::string>{"trigger-exit Zone"}));
}

TEST_F(Ball, DestroyingMidContactLeavesNoStayBehind) {
    std::vector<std::string> zoneLog;
    Node* zone = box("Zone", {0, 0, 0}, {3, 3, 3}, nullptr, true);
    logOn(zone, zoneLog);
    Node* b = ball(0);
    b->getComponent<Rigidbody>()->setVelocity({0, 0, 0});
    frames(3);
    world.destroy(b);
    frames(1);
    // Counted one frame after the destroy, so that anything this frame still delivers is not taken
    // for a late stay.
    std::size_t after = zoneLog.size();
    frames(3);
    EXPECT_EQ(zoneLog.size(), after);
    EXPECT_EQ(zoneLog.back(), "trigger-stay Ball");  // its exit has no collider to name: skipped
    EXPECT_EQ(firstMisordered(zoneLog), "");
}

// Handlers that hide objects and switch triggers while the step's events go out.
class Meddler : public Component {
public:
    // Both fields work once: the next trigger enter acts on them and clears them, and null means
    // do nothing.
    Node* hideOnEnter = nullptr;
    Collider* solidOnEnter = nullptr;
    void onTriggerEnter(Collider&) override {
        if (hideOnEnter) hideOnEnter->setActive(false);
        if (solidOnEnter) solidOnEnter->setTrigger(false);
        hideOnEnter = nullptr;
        solidOnEnter = nullptr;
    }
};

TEST_F(Contacts, HandlersMayHideAndSwitchWhileEventsGoOut) {
    std::vector<std::string> zoneLog, aLog, bLog;
    Node* zone = box("Zone", {0, 0, 0}, {4, 4, 4}, nullptr, true);
    logOn(zone, zoneLog);
    auto* meddler = zone->addComponent<Meddler>();
    Node* a = box("A", {-1, 0, 0}, {0.5f, 0.5f, 0.5f});
    Node* b = box("B", {1, 0, 0}, {0.5f, 0.5f, 0.5f});
    for (Node* n : {a, b}) body(n)->useGravity = false;
    logOn(a, aLog);
    logOn(b, bLog);
    meddler->hideOnEnter = b;  // whichever enter comes first hides B
    frames(4);
    for (auto* log : {&zoneLog, &aLog, &bLog}) EXPECT_EQ(firstMisordered(*log), "");
    // A is still inside and goes on hearing from the zone; a later line about B would mean that
    // events reach a hidden object's contact.
    EXPECT_EQ(zoneLog.back(), "trigger-stay A");
    EXPECT_FALSE(b->activeSelf());

    // The zone turns solid around a newcomer: that trigger contact ends with an exit, no further stay.
    std::vector<std::string> cLog;
    // A is already inside and raises no new enter, so the switch waits for C, which is made next.
    meddler->solidOnEnter = zone->getComponent<BoxCollider>();
    Node* c = box("C", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    body(c)->useGravity = false;
    logOn(c, cLog);
    frames(4);
    EXPECT_FALSE(zone->getComponent<BoxCollider>()->isTrigger);
    for (auto* log : {&zoneLog, &aLog, &cLog})
        EXPECT_EQ(firstMisordered(*log), "") << ::testing::PrintToString(*log);
    EXPECT_EQ(cLog.front(), "trigger-enter Zone");
    bool stayAfterExit = false, exitSeen = false;
    for (auto& l : cLog) {
        exitSeen = exitSeen || l == "trigger-exit Zone";
        // Looks at trigger lines alone, as solid contact events with the zone may rightly follow
        // the exit.
        stayAfterExit = stayAfterExit || (exitSeen && l == "trigger-stay Zone");
    }
    EXPECT_TRUE(exitSeen);
    EXPECT_FALSE(stayAfterExit);
}

TEST_F(Ball, SwitchingATriggerEndsItsContactsWithAnExitUnlessToldNotTo) {
    for (bool exits : {true, false}) {
        World w;
        w.time().fixedDeltaTime = kStep;
        PhysicsWorld pw(w);
        pw.setExitOnTriggerSwitch(exits);
        std::vector<std::string> zoneLog, ballLog;
        Node* zone = w.createNode("Zone");
        auto* leaf = zone->addComponent<BoxCollider>();
        leaf->size = {3, 3, 3};
        leaf->isTrigger = true;
        zone->addComponent<EventLog>()->out = &zoneLog;
        Node* b = w.createNode("Ball");
        b->addComponent<SphereCollider>()->radius = 0.25f;
        b->addComponent<Rigidbody>()->useGravity = false;
        b->addComponent<EventLog>()->out = &ballLog;
        for (int i = 0; i < 3; ++i) w.frame(kStep);
        // Switched between two frames here, not from a handler while events go out as in the test
        // before.
        leaf->setTrigger(false);
        for (int i = 0; i < 3; ++i) w.frame(kStep);
        for (auto* log : {&zoneLog, &ballLog}) {
            EXPECT_EQ(firstMisordered(*log), "") << exits;
            // The zone's log names the ball and the ball's log the zone. Without exits the count
            // is 0, and the order check still passes because the trigger contact merely stays
            // open.
            EXPECT_EQ(std::count(log->begin(), log->end(),
                                 std::string("trigger-exit ") + (log == &zoneLog ? "Ball" : "Zone")),
                      exits ? 1 : 0);
            // Searching backwards from index 0 can match just at the start, so this tests that the
            // last line begins with "collision-".
            EXPECT_EQ(log->back().rfind("collision-", 0), 0u) << "the solid contact follows";
        }
    }
}

TEST_F(Contacts, MoverRaisesTriggerEventsWithTheVolumesItWalksInto) {
    std::vector<std::string> roomLog, playerLog;
    floor();
    Node* kitchen = world.createNode("Kitchen");
    // The events must name this child that holds the collider, not its parent Kitchen.
    Node* volume = box("Volume", {0, 1, 0}, {2, 2, 2}, kitchen, true);
    logOn(volume, roomLog);
    CharacterMover* m = mover({-3, 0, 0});
    logOn(m->node(), playerLog);
    for (int i = 0; i < 60; ++i) {
        // The downward part keeps the mover pressed to the floor. Sixty moves of 0.1 take it from
        // -3 to about 3, right through the volume between -1 and 1.
        m->move({0.1f, -0.1f, 0});
        world.frame(kStep);
    }
    EXPECT_EQ(folded(roomLog), (std::vector<std::string>{"trigger-enter Player", "trigger-stay Player",
                                                         "trigger-exit Player"}));
    EXPECT_EQ(folded(playerLog), (std::vector<std::string>{"trigger-enter Volume", "trigger-stay Volume",
                                                           "trigger-exit Volume"}));
    EXPECT_GT(m->node()->position().x, 2.5f);  // the trigger did not block it
}

}  // namespace
}  // namespace th::test
