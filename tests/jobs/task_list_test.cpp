// The task list rows, the house counter with its coins and marker, the room notice and clearing.
#include "game/feedback.h"
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

// One task of each kind over two rooms: the Kitchen has a bag and a patch, the Hall a wall. Each
// row therefore counts to 1, and the Kitchen needs two categories done before its notice.
class TaskListTest : public JobsTest {
protected:
    void SetUp() override {
        addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
        addTask(house, "Kitchen", "Spot1", Kind::Patch, {0, 0.5f, 3});
        addTask(house, "Hall", "Wall1", Kind::Wall, {1, 1.6f, 5});
        loadAllPresent(house);
    }
    void cleanPatch(const std::string& path) {
        // The fade runs as a routine over many frames, and the patch counts only at its end, so
        // time must pass before a test looks at the counters.
        c->startRoutine(c->Fade(inHouse(path)));
        run(2.0);
    }
};

TEST_F(TaskListTest, RowsReadRoomWithCategoryAndDoneOfCount) {
    ASSERT_EQ(c->tasks.size(), 3u);
    EXPECT_EQ(rowText(0, 0), "Kitchen - Throw Away Trash");
    EXPECT_EQ(rowText(1, 0), "Kitchen - Clean the Dirt");
    EXPECT_EQ(rowText(2, 0), "Hall - Paster the Wall");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rowText(i, 1), "0 / 1");
        EXPECT_FALSE(rowFinished(i));
        EXPECT_EQ(c->tasks[i]->parent(), c->content.get());
    }
    // A letter for the category, then a number that starts at 0 in each category: the Hall gives
    // "p0" although it is the second room.
    EXPECT_EQ(c->parentid, (std::vector<std::string>{"t0", "d0", "p0"}));
}

TEST_F(TaskListTest, EachTaskEarnsTenCoinsAndTheLastShowsTheMarker) {
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    EXPECT_EQ(c->taskDone, 1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f / 3.0f);
    run(game::FeedbackFx::kCountSeconds);  // the counter counts up to the new balance
    EXPECT_EQ(c->Cash->text(), "10");
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_EQ(store.getInt("email_Generate"), 0);

    cleanPatch("Kitchen/Spot1");
    c->Plasted(inHouse("Hall/Wall1"));
    EXPECT_EQ(c->taskDone, 3);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_EQ(store.getInt("email_Generate"), 1);
    // The stored balance is complete at once, 3 tasks at 10 coins each; only the label lags behind
    // while it counts up.
    EXPECT_EQ(store.getInt("Amount"), 30);
    run(game::FeedbackFx::kCountSeconds);
    EXPECT_EQ(c->Cash->text(), "30");
}

TEST_F(TaskListTest, RoomNoticeOnlyOnceEveryCategoryOfTheRoomIsDone) {
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    EXPECT_FALSE(c->TaskCompleteNotify->activeSelf()) << "the Kitchen patch is still dirty";
    EXPECT_TRUE(rowFinished(0));

    // The fade is started here without cleanPatch and stepped frame by frame, so that the timings
    // below start in the frame the patch vanishes. A fixed two second run would use up part of the
    // notice's motion.
    Node* notice = c->TaskCompleteNotify.get();
    Node* patch = inHouse("Kitchen/Spot1");
    c->startRoutine(c->Fade(patch));
    while (patch->activeSelf()) frame();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(noticeText(), "Tasks in Kitchen are Completed");

    // Slides up to rest wholly on screen in a second, holds, shrinks in the third second, then parks
    // at -150 and regains its size.
    run(1.0);
    // The position is the notice's centre, so its bottom edge lies half its height lower.
    const float half = notice->getComponent<th::UiRect>()->size.y / 2;
    EXPECT_NEAR(notice->position().y, 270, 1e-3);
    EXPECT_GT(notice->position().y - half, 0) << "its bottom edge is on screen";
    EXPECT_NEAR(notice->localScale().x, 1, 1e-5);
    run(1.0);
    EXPECT_NEAR(notice->localScale().x, 1, 1e-5);
    run(1.0);
    EXPECT_NEAR(notice->localScale().x, 0, 1e-5);
    EXPECT_NEAR(notice->position().y, 270, 1e-3);
    run(0.1);
    EXPECT_NEAR(notice->position().y, -150, 1e-3);
    run(0.1);
    expectNear(notice->localScale(), Vec3(1.0f), 1e-5f);
    // After its run the notice is parked below the screen, not switched off.
    EXPECT_TRUE(notice->activeSelf());
}

TEST_F(TaskListTest, ClearTasksEmptiesListsCountersAndRows) {
    // One finished task first, so that the done counters have something to lose.
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    c->ClearTasks();
    EXPECT_TRUE(c->trashBagScript_parents.empty() && c->trashBagScript_task.empty() &&
                c->trashBagScript_tasksDone.empty());
    EXPECT_TRUE(c->dirt_parents.empty() && c->plaster_parents.empty() && c->plaster_tasksDone.empty());
    EXPECT_TRUE(c->tasks.empty() && c->parentid.empty());
    EXPECT_EQ(c->taskDone, 0);
    EXPECT_EQ(c->totalTasks, 0);
    // The lists are empty at once, but the row nodes leave their parent only when the frame ends.
    frame();
    EXPECT_EQ(c->content->childCount(), 0u);
}

TEST_F(JobsTest, AHouseWithNoTasksShowsAFullBarAndTheMarker) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    // The only bag is left out at the first visit, so the total is 0 and the bar must show 1
    // rather than the result of 0 / 0.
    loadFirstVisitWhere(house, [&] { return allPresentBut("Kitchen/Bag1"); });
    EXPECT_EQ(c->totalTasks, 0);
    EXPECT_TRUE(c->tasks.empty());
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
}

TEST_F(JobsTest, AFinishedTaskOfAnUnlistedRoomStillCountsAndPays) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    loadAllPresent(house);
    // With the room renamed in the list, the bag no longer finds its row: the row stays at "0 / 1"
    // while count, coins and saved state go on as usual.
    c->trashBagScript_parents = {"Elsewhere"};
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    EXPECT_EQ(c->taskDone, 1);
    EXPECT_EQ(store.getInt("Amount"), 10);
    EXPECT_EQ(rowText(0, 1), "0 / 1");
    // A default of -1 tells a stored 0, the bag is gone, from a key that was never written.
    EXPECT_EQ(store.getInt(key(inHouse("Kitchen/Bag1")), -1), 0);
}

}  // namespace
}  // namespace jobs_test
