// Throwing trash bags away through the view ray and a tap.
#include "game/feedback.h"
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

// Both bags lie in one room and so share a single row that counts to 2. The pointers are taken
// after loading, since they refer to nodes of the loaded house.
class TrashTest : public JobsTest {
protected:
    void SetUp() override {
        addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
        addTask(house, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
        loadAllPresent(house);
        bag1 = inHouse("Kitchen/Bag1");
        bag2 = inHouse("Kitchen/Bag2");
    }
    Node* bag1 = nullptr;
    Node* bag2 = nullptr;
};

TEST_F(TrashTest, TwoBagsCountOneSecondAfterEachTap) {
    hold("hands");
    lookAt(bag1);
    EXPECT_EQ(prompt(), "Click to throw away");
    EXPECT_TRUE(c->actionCall_textPanel->activeSelf());
    EXPECT_EQ(rowText(0, 1), "0 / 2");

    Vec3 start = bag1->position();
    tap();
    EXPECT_FALSE(c->click);
    // The collider goes off at the tap, so the view ray no longer meets the flying bag and it
    // cannot be thrown twice.
    EXPECT_FALSE(bag1->getComponent<th::BoxCollider>()->enabled());
    run(0.25);
    EXPECT_NEAR(bag1->position().y, start.y + 0.5f, 1e-4);
    // A second tap during the flight passes through the bag.
    tap();
    // Together with the 0.25 s before, this stops just short of the one second flight; the next
    // 0.05 s carry it over the end.
    run(0.7 - kDt);
    EXPECT_TRUE(bag1->activeSelf());
    EXPECT_EQ(rowText(0, 1), "0 / 2") << "the row advances at the end of the flight, not at the tap";
    run(0.05);
    EXPECT_FALSE(bag1->activeSelf());
    EXPECT_EQ(rowText(0, 1), "1 / 2");
    EXPECT_FALSE(rowFinished(0));
    EXPECT_EQ(store.getInt(key(bag1), -1), 0);
    EXPECT_EQ(c->taskDone, 1);
    run(game::FeedbackFx::kCountSeconds);  // the counter counts up to the new balance
    EXPECT_EQ(c->Cash->text(), "10");
    // The room's done count of 1 is stored as text with a slash after it. The key ends in the job
    // number, -1 here.
    EXPECT_EQ(store.getString("House 1t_TD-1"), "1/");
    // House name and job number are joined without a separator: "House 1" and -1 give "House 1-1".
    EXPECT_EQ(store.getInt("TotalTaskDoneHouse 1-1"), 1);
    EXPECT_FALSE(c->TaskCompleteNotify->activeSelf());

    lookAt(bag2);
    tap();
    run(1.0);
    EXPECT_EQ(rowText(0, 1), "2 / 2");
    EXPECT_TRUE(rowFinished(0));
    EXPECT_EQ(c->taskDone, 2);
    EXPECT_TRUE(c->TaskCompleteNotify->activeSelf());
    EXPECT_EQ(noticeText(), "Tasks in Kitchen are Completed");
}

// The first two cases fail for the wrong tool. The third has the right tool and prompt, but a
// selected control keeps the tap from throwing.
TEST_F(TrashTest, NoThrowWithoutHandsOrWithAControlSelected) {
    struct Case {
        const char* tool;
        bool controlSelected;
        const char* prompt;
    } cases[] = {
        {"mop", false, "Choose HANDS to throw away"},
        {"trowel", false, "Choose HANDS to throw away"},
        {"hands", true, "Click to throw away"},
    };
    Node* button = w.createNode("Some Button");
    // No case may move the bag, which is why all of them can use the same one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        hold(k.tool);
        ui.events().setSelected(k.controlSelected ? button : nullptr);
        lookAt(bag1);
        EXPECT_EQ(prompt(), k.prompt);
        tap();
        // Longer than the one second flight, so a throw started by mistake would have ended and
        // been counted.
        run(1.5);
        EXPECT_TRUE(bag1->activeSelf());
        EXPECT_FALSE(tweens.isTweening(bag1));
        EXPECT_EQ(c->taskDone, 0);
    }
}

// The switch affects only the panel; the ray still finds the bag and the tap still throws it.
TEST_F(TrashTest, WithPromptsSwitchedOffThePanelStaysHiddenButTapsAct) {
    c->actionIndicator = false;
    hold("hands");
    lookAt(bag1);
    EXPECT_FALSE(c->actionCall_textPanel->activeSelf());
    tap();
    run(1.0);
    EXPECT_FALSE(bag1->activeSelf());
    EXPECT_EQ(c->taskDone, 1);
}

}  // namespace
}  // namespace jobs_test

namespace jobs_test {
namespace {

// A flight or a stroke whose last step comes in the very frame the player leaves the house (its copy
// is destroyed at the end of that frame) counts nothing: no coins, no key under the next house's name.
TEST_F(JobsTest, ActionsEndingInTheFrameTheirHouseGoesCountNothing) {
    addTask(house, "Kitchen", "Bag", Kind::Bag, {0, 0.5f, 3});
    addTask(house, "Kitchen", "Crack", Kind::Wall, {1, 1.5f, 3});
    loadAllPresent(house);
    Node* bag = inHouse("Kitchen/Bag");
    Node* crack = inHouse("Kitchen/Crack");
    ASSERT_TRUE(bag && crack);
    // Taken before the house name changes, so that both keys belong to the house being left.
    std::string bagKey = key(bag), crackKey = progress::isPlastedKey(key(crack));
    int bagState = store.getInt(bagKey, -1);
    c->Reset();
    c->HouseName = "House 2";
    // Both last steps come after Reset but before the frame ends, while the nodes of the old house
    // still exist.
    c->DestroyTrash(bag);
    c->Plasted(crack);
    frame();
    EXPECT_EQ(c->taskDone, 0);
    EXPECT_EQ(c->AppAmount(), 0);
    EXPECT_TRUE(c->trashBagScript_parents.empty() && c->plaster_parents.empty());
    for (const std::string& k : store.keys()) EXPECT_EQ(k.find("House 2"), std::string::npos) << k;
    // The bag's saved state must be what it was before, whatever loading had written there.
    EXPECT_EQ(store.getInt(bagKey, -1), bagState);
    EXPECT_EQ(store.getInt(crackKey, -1), 0);
}

}  // namespace
}  // namespace jobs_test
