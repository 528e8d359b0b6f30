/*
 * Builds one door and drives it through taps, an automatic close and room changes, reading the
 * outcome from the leaf. The leaf's name carries the state, "Door 0" shut and "Door 1" open, and
 * changes when a swing ends; while the leaf swings its collider is a trigger. A test places the
 * player with stand(), sets c->click if it wants a tap, steps one frame() so that the scripts see
 * both, then calls run() to let time pass. The times in run() lie just before and just after an
 * expected moment, so they have to change together with the door's timings.
 */
#include "world_fixture.h"

namespace world_test {
namespace {

struct DoorTest : WorldTest {
    Node* space = nullptr;
    Node* leaf = nullptr;
    Node* handle = nullptr;

    DoorTest() {
        space = door("Hall Doorway", {0, 0, 2});
        leaf = space->child(0);
        handle = leaf->child(0)->child(0);
    }
    // Muted plays are left out, so 0 can also mean that a sound was started silently.
    std::size_t plays(const char* source) const {  // heard ones
        std::size_t n = 0;
        for (auto& p : audio.plays()) n += p.source == source && !p.muted;
        return n;
    }
    float leafAngle() const { return leaf->localEuler().y; }
    bool leafTrigger() const { return leaf->getComponent<th::BoxCollider>()->isTrigger; }
    // Sets name and angle together, because they must agree for the door to count as open; no
    // swing or sound takes place.
    void openOutright() {
        leaf->setName("Door 1");
        leaf->setLocalEuler({0, 90, 0});
    }
};

TEST_F(DoorTest, ATapSwingsTheDoorOpenAndAnotherSwingsItShut) {
    stand(0, 0);
    frame();
    EXPECT_TRUE(prompting("Click to Open the Door"));
    c->click = true;
    frame();
    EXPECT_FALSE(c->click);
    EXPECT_EQ(plays("Open Door Sound"), 1u);
    EXPECT_TRUE(leafTrigger());
    run(0.1);
    EXPECT_NEAR(handle->localEuler().z, 45, 0.01);
    // 0.1 + 0.36 = 0.46 s is still inside the opening swing; the 0.06 s further down pass its end
    // at about half a second.
    run(0.36);
    EXPECT_EQ(leaf->name(), "Door 0");  // the state flips only when the swing completes
    EXPECT_TRUE(leafTrigger());
    run(0.06);
    EXPECT_EQ(leaf->name(), "Door 1");
    EXPECT_NEAR(leafAngle(), 90, 0.01);
    EXPECT_FALSE(leafTrigger());
    run(0.1);
    EXPECT_NEAR(handle->localEuler().z, 0, 0.01);

    // The open leaf now stands along the wall's normal: look at it from the side.
    stand(-2, 1.5f, 90);
    frame();
    EXPECT_TRUE(prompting("Click to Close the Door"));
    c->click = true;
    frame();
    EXPECT_EQ(plays("Close Door Sound"), 1u);
    // Closing is quicker than opening: unfinished after 0.22 s, done after 0.28 s.
    run(0.22);
    EXPECT_EQ(leaf->name(), "Door 1");
    run(0.06);
    EXPECT_EQ(leaf->name(), "Door 0");
    EXPECT_NEAR(leafAngle(), 0, 0.01);
    EXPECT_FALSE(leafTrigger());
    EXPECT_EQ(plays("Open Door Sound"), 1u);
}

TEST_F(DoorTest, SoundOffSwingsSilentlyAndATapOnASelectedControlLeavesTheDoor) {
    stand(0, 0);
    c->Sound = false;
    c->click = true;
    frame();
    run(0.6);
    EXPECT_EQ(leaf->name(), "Door 1");
    EXPECT_EQ(plays("Open Door Sound") + plays("Close Door Sound"), 0u);
    ASSERT_FALSE(audio.plays().empty());
    EXPECT_TRUE(audio.plays().back().muted);  // started, silent

    c->Sound = true;
    stand(-2, 1.5f, 90);
    frame();
    ui.events().setSelected(panel("Pause Button", nullptr));
    c->click = true;
    frame();
    run(0.6);
    EXPECT_EQ(leaf->name(), "Door 1");
    // An unconsumed click shows that the door ignored the tap; a tap it takes is cleared within
    // the frame.
    EXPECT_TRUE(c->click);
    EXPECT_EQ(plays("Close Door Sound"), 0u);
}

TEST_F(DoorTest, WalkingThroughAndAwayClosesItTwoSecondsLaterSilently) {
    openOutright();
    stand(0.1f, 2);  // in the doorway
    run(0.5);
    EXPECT_FALSE(space->getComponent<game::DoorScript>()->CloseFlag);
    stand(0.1f, 4);  // through and away
    frame();
    EXPECT_TRUE(space->getComponent<game::DoorScript>()->CloseFlag);
    std::size_t sounds = audio.plays().size();
    run(1.9);
    EXPECT_NEAR(leafAngle(), 90, 0.01);
    run(0.1);
    run(0.24);
    EXPECT_EQ(leaf->name(), "Door 1");
    run(0.04);
    EXPECT_EQ(leaf->name(), "Door 0");
    EXPECT_NEAR(leafAngle(), 0, 0.01);
    // Compares the whole list rather than plays(), so a muted start would be noticed too.
    EXPECT_EQ(audio.plays().size(), sounds);
    EXPECT_FALSE(leafTrigger());
    EXPECT_NEAR(handle->localEuler().z, 0, 1e-4);
}

TEST_F(DoorTest, StandingInTheDoorwayKeepsItOpenAndTheFirstTimerAfterALeaveWins) {
    openOutright();
    stand(0.1f, 2);
    run(0.2);
    stand(0.1f, 4);
    run(0.5);
    stand(0.1f, 2);  // back in before the timer fires
    // The leave's timer runs out about 1.5 s into this wait, finds the player inside and leaves
    // the door open.
    run(5);
    EXPECT_EQ(leaf->name(), "Door 1");

    // Out, in again for a moment, out: the timer of the first leave is not cancelled.
    stand(0.1f, 4);
    run(0.5);
    stand(0.1f, 2);
    run(0.5);
    stand(0.1f, 4);
    // The second leave is just 1.35 s old by the end, so a restarted timer could not have shut the
    // door yet.
    run(1.0 + 0.35);  // 2 s after the first of the two leaves, plus the swing
    EXPECT_EQ(leaf->name(), "Door 0");
}

TEST_F(DoorTest, TheRoomLabelShowsTheRoomOfTheVolumeEntered) {
    auto* detector = player->addComponent<game::RoomDetector>();
    detector->roomName = world.createNode("Room Name", panel("HUD", nullptr))->addComponent<th::Text>();
    auto room = [&](const char* name, Vec3 at) {
        Node* r = world.createNode(name);
        Node* v = world.createNode("Volume", r);
        v->setLayer(kRooms);
        v->setPosition(at);
        auto* box = v->addComponent<th::BoxCollider>();
        box->isTrigger = true;
        box->size = {3.8f, 2.8f, 3.8f};
        box->center = {0, 1.4f, 0};
        return r;
    };
    // The volumes span z -2.0 to 1.8 and 2.6 to 6.4, so the doorway at z = 2 lies in neither and
    // the label has to keep its last room.
    room("Drawing Room", {0, 0, -0.1f});
    Node* kitchen = room("Kitchen", {0, 0, 4.5f});
    space->setParent(kitchen);  // a door space belongs to a room too, but names none

    stand(0, -0.5f);
    frame();
    EXPECT_EQ(detector->roomName->text(), "Drawing Room");
    stand(0.1f, 2);
    run(0.1);
    EXPECT_EQ(detector->roomName->text(), "Drawing Room");
    stand(0, 4.5f);
    run(0.1);
    EXPECT_EQ(detector->roomName->text(), "Kitchen");
    stand(0, -0.5f);
    run(0.1);
    EXPECT_EQ(detector->roomName->text(), "Drawing Room");
}

}  // namespace
}  // namespace world_test
