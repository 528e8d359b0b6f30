// Accepting a job, returning home, and the save keys of the houses on either side of a switch.
#include "jobs/task_components.h"
#include "platform/scene/scene_files.h"
#include "tests/ui/game_fixture.h"

namespace game::test {
namespace {

class HouseSwitchTest : public GameTest {
protected:
    // Plays the own house from the main menu and waits for its loading to end.
    void playOwnHouse() {
        c().play();
        finishLoading();
    }
    void accept(int n) {
        c().tabBtn();
        c().openEmails();
        select(s().emailScreen->child(std::size_t(n))->child(4));
        c().openEmail();
        c().ContinueButton();
    }
    // Trash bags in one room of a house template; each is present with a chance of one half.
    void addBags(Node* house, int count) {
        Node* room = s().world.createNode("Kitchen", house);
        for (int i = 0; i < count; ++i)
            s().world.createNode("Bag" + std::to_string(i), room)->addComponent<trashBagScript>();
    }
    bool anyKeyContains(const std::string& part) {
        for (const std::string& k : store.keys())
            if (k.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const Email& e : c().emails) out.push_back(e.Sender + "|" + e.subject + "|" + e.body);
        return out;
    }
};

TEST_F(HouseSwitchTest, AcceptingEmailNLeadsToTheHouseAfterTheOwnOneWhateverItsHouseIndex) {
    const struct {
        int n;
        const char* house;
        const char* room;
    } cases[] = {{0, "House 1", "Jrs Bedroom"}, {1, "House 2", "Bedroom 2"}};
    for (auto k : cases) {
        SCOPED_TRACE(k.house);
        store.deleteAll();
        storeEmail(0, 0, 2, "Ann/Kitchen job/Please come");
        storeEmail(1, 1, 0, "Bob/Garage job/Bring a mop");
        launch();
        playOwnHouse();
        accept(k.n);
        EXPECT_TRUE(s().loading->shown());
        EXPECT_FALSE(s().openedEmail->shown());
        EXPECT_FALSE(s().instruction->shown());
        finishLoading();
        ASSERT_TRUE(c().currHouse);
        EXPECT_EQ(c().currHouse->name(), k.house);
        EXPECT_EQ(c().HouseName, k.house);
        EXPECT_EQ(c().OpenedEmail, k.n);
        EXPECT_EQ(firstText(s().roomName)->text(), k.room);
        for (Node* n : s().hud()) EXPECT_TRUE(n->shown()) << n->name();
        EXPECT_EQ(listed(),
                  (std::vector<std::string>{"Ann|Kitchen job|Please come", "Bob|Garage job|Bring a mop"}));
    }
}

TEST_F(HouseSwitchTest, EachHouseIsSavedUnderItsOwnKeysAndHomeComesBackAsItWas) {
    storeEmail(0, 0, 0, "Ann/Kitchen job/Please come");
    launch();
    addBags(s().houses[0], 6);
    playOwnHouse();
    int total = c().totalTasks;
    ASSERT_GT(total, 0) << "the seed leaves some bags in the house";
    EXPECT_TRUE(store.hasKey("TotalTasksMy House-1"));

    // Reading an email, then a task save as a thrown bag makes: still the own house's keys.
    c().tabBtn();
    c().openEmails();
    select(s().emailScreen->child(0)->child(4));
    c().openEmail();
    EXPECT_EQ(c().OpenedEmail, -1);
    c().taskDone = 1;
    c().SaveTrashTasks();
    EXPECT_EQ(store.getInt("TotalTaskDoneMy House-1"), 1);
    EXPECT_FALSE(anyKeyContains("My House0"));

    c().ContinueButton();
    EXPECT_FALSE(anyKeyContains("My House0")) << "the house being left is saved under its own job number";
    finishLoading();
    EXPECT_EQ(c().HouseName, "House 1");
    EXPECT_TRUE(store.hasKey("TotalTasksHouse 10"));
    frame();  // the job house has no tasks: its email step runs
    EXPECT_EQ(store.getInt("emailHouse 10"), 1);

    select(s().homeButton);
    c().MyHouse();
    EXPECT_TRUE(s().loading->shown());
    finishLoading();
    EXPECT_FALSE(anyKeyContains("House 1-1"));
    EXPECT_EQ(c().HouseName, "My House");
    EXPECT_EQ(c().OpenedEmail, -1);
    EXPECT_EQ(c().totalTasks, total);
    EXPECT_EQ(c().taskDone, 1);
    EXPECT_FALSE(c().emailGenerated);
    EXPECT_EQ(firstText(s().roomName)->text(), "Drawing Room");

    // Back through the main menu: play enters the own house as job -1 again.
    c().tabBtn();
    c().openEmails();
    select(s().emailScreen->child(0)->child(4));
    c().openEmail();
    c().ContinueButton();
    finishLoading();
    c().mainMenuButton();
    playOwnHouse();
    EXPECT_EQ(c().OpenedEmail, -1);
    EXPECT_EQ(c().taskDone, 1);
    EXPECT_FALSE(anyKeyContains("My House0"));
}

TEST_F(HouseSwitchTest, AHouseWithoutTasksGetsItsEmailInTheFirstFrameAfterLoading) {
    launch();
    c().play();
    while (s().loading->shown()) frame();
    EXPECT_TRUE(c().emails.empty());
    frame();
    EXPECT_EQ(c().emails.size(), 1u);
}

TEST_F(HouseSwitchTest, TheListSurvivesHouseSwitchesAndARestart) {
    launch();
    playOwnHouse();
    frame();  // the own house's email
    accept(0);
    finishLoading();
    frame();  // the job house's email
    std::vector<std::string> before = listed();
    ASSERT_EQ(before.size(), 2u);

    select(s().homeButton);
    c().MyHouse();
    finishLoading();
    EXPECT_EQ(listed(), before);

    relaunch();
    EXPECT_FALSE(s().arrivalPointer->activeSelf());
    playOwnHouse();
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(s().arrivalPointer->activeSelf()) << "the pointer starts again in a new lifetime";
    EXPECT_EQ(firstText(s().emailScreen->child(0)->child(4))->text(), "COMPLETED");
}

TEST_F(HouseSwitchTest, MyHouseAtHomeOnlyFadesTheTextBesideTheButton) {
    launch();
    playOwnHouse();
    Ref<Node> house = c().currHouse;
    auto* note = s().homeRow->child(3)->getComponent<th::Text>();
    select(s().homeButton);
    c().MyHouse();
    EXPECT_FALSE(s().loading->shown());
    EXPECT_EQ(note->color().a, 1);
    runFor(2);
    EXPECT_LE(note->color().a, 0.0f);
    EXPECT_TRUE(house);
    EXPECT_EQ(c().currHouse, house);
}

TEST_F(HouseSwitchTest, SwitchesThatLeadNowhereDoNothing) {
    for (int n = 0; n < 3; ++n) storeEmail(n, 0, 0, "Ann/Job " + std::to_string(n) + "/Come");
    launch();
    playOwnHouse();
    Ref<Node> house = c().currHouse;
    accept(2);  // email 2 would be at houses[3], which does not exist
    frame();
    EXPECT_FALSE(s().loading->shown());
    EXPECT_EQ(c().HouseName, "My House");
    EXPECT_EQ(c().OpenedEmail, -1);
    EXPECT_EQ(c().currHouse, house);

    Node* stray = s().world.createStorageNode("Not A House");
    c().ChangeHouse(stray);
    EXPECT_FALSE(s().loading->shown());

    c().ChangeHouse(s().houses[2]);  // by template: its job number follows from its place
    finishLoading();
    EXPECT_EQ(c().HouseName, "House 2");
    EXPECT_EQ(c().OpenedEmail, 1);
}

// A house built only when entered whose content turns out wrong: the fault is logged and the player
// is back at the main menu with the house left saved, from where Play enters the own house again.
TEST_F(HouseSwitchTest, AHouseThatCannotBeBuiltLeadsBackToTheMenu) {
    storeEmail(0, 0, 0, "Ann/Kitchen job/Please come");
    launch();
    th::SceneFiles files(std::filesystem::temp_directory_path());
    Node* broken = s().world.createNode("House 1");
    broken->setActive(false);
    broken->addComponent<th::DeferredContent>(
        files, th::Json::parse(R"({ "name": "House 1", "components": [ { "type": "Nope" } ] })"), "test");
    c().houses[1] = broken;
    playOwnHouse();
    const int total = c().totalTasks;
    th::Log::clear();
    accept(0);
    finishLoading();
    EXPECT_TRUE(th::Log::contains("test: /House 1: unknown component type \"Nope\""));
    EXPECT_TRUE(s().mainMenu->shown());
    EXPECT_FALSE(s().loading->shown());
    EXPECT_EQ(c().currHouse, nullptr);
    EXPECT_TRUE(store.hasKey("TotalTasksMy House-1")) << "the house left was saved first";

    c().play();
    finishLoading();
    ASSERT_TRUE(c().currHouse);
    EXPECT_EQ(c().currHouse->name(), "My House");
    EXPECT_EQ(c().totalTasks, total);
}

}  // namespace
}  // namespace game::test
