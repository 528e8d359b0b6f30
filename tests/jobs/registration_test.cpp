// First visits roll each task object once per house and job; later visits restore what was stored.
#include <limits>

#include "progress/codecs.h"
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

using progress::TaskCategory;

// The rolls are random, so the helpers work out the expected lists from the objects that actually
// came up in the loaded copy, and the tests compare the controller's lists, rows and stored values
// with them.
class RegistrationTest : public JobsTest {
protected:
    // Kitchen: two bags and a patch; Hall: a wall and a bag; Bath: a patch, a wall and a bag.
    void fillHouse(Node* h) {
        // The kinds are spread so that each category has its own room order. With everything
        // present, trash gives Kitchen 2, Hall 1, Bath 1; dirt gives Kitchen 1, Bath 1; plaster
        // gives Hall 1, Bath 1.
        addTask(h, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
        addTask(h, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
        addTask(h, "Kitchen", "Spot1", Kind::Patch, {0, 0.5f, 3});
        addTask(h, "Hall", "Wall1", Kind::Wall, {0, 1.6f, 5});
        addTask(h, "Hall", "Bag3", Kind::Bag, {2, 0.5f, 3});
        addTask(h, "Bath", "Spot2", Kind::Patch, {-2, 0.5f, 3});
        addTask(h, "Bath", "Wall2", Kind::Wall, {3, 1.6f, 5});
        addTask(h, "Bath", "Bag4", Kind::Bag, {-3, 0.5f, 3});
    }
    // The copy's task objects in hierarchy order (the order they registered in).
    std::vector<Node*> taskObjects() const {
        // Rooms are the direct children of the house copy and task objects the direct children of
        // rooms. Hidden objects are included, so callers that want only present ones must check
        // activeSelf. A house must be loaded.
        std::vector<Node*> out;
        for (std::size_t r = 0; r < c->currHouse->childCount(); ++r) {
            Node* rm = c->currHouse->child(r);
            for (std::size_t i = 0; i < rm->childCount(); ++i) out.push_back(rm->child(i));
        }
        return out;
    }
    // Any tag other than the bag and mould tags counts as plaster, so a wall still falls in its
    // category after plastering has changed its tag to "Untagged".
    static TaskCategory categoryOf(const Node& n) {
        if (n.tag() == "TRASH BAG") return TaskCategory::Trash;
        if (n.tag() == "mould") return TaskCategory::Dirt;
        return TaskCategory::Plaster;
    }
    // Returns copies of the three parallel lists, in which one index stands for one room. Plaster
    // leaves the switch and is served by the last return, so every path returns a value.
    progress::CategoryLists listsIn(TaskCategory cat) const {
        switch (cat) {
            case TaskCategory::Trash:
                return {c->trashBagScript_parents, c->trashBagScript_task, c->trashBagScript_tasksDone};
            case TaskCategory::Dirt:
                return {c->dirt_parents, c->dirt_task, c->dirt_tasksDone};
            case TaskCategory::Plaster:
                break;
        }
        return {c->plaster_parents, c->plaster_task, c->plaster_tasksDone};
    }
    // What the lists must be for the objects that are present now, rooms in order of their first one.
    progress::CategoryLists expectedLists(TaskCategory cat) const {
        // If Bag1, Bag2 and Bag4 are present and Bag3 is hidden, trash becomes rooms Kitchen, Bath
        // with counts 2, 1 and done 0, 0. Hall gets no entry at all, because a room is added only
        // when its first present object is met.
        progress::CategoryLists l;
        for (Node* n : taskObjects()) {
            if (!n->activeSelf() || categoryOf(*n) != cat) continue;
            const std::string& rm = n->parent()->name();
            auto it = std::find(l.rooms.begin(), l.rooms.end(), rm);
            if (it == l.rooms.end()) {
                l.rooms.push_back(rm);
                l.counts.push_back(1);
                l.done.push_back(0);
            } else {
                ++l.counts[std::size_t(it - l.rooms.begin())];
            }
        }
        return l;
    }
    // Joins label and tally of each row into one string, so two snapshots can be compared whole,
    // including the order of the rows.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < c->tasks.size(); ++i)
            out.push_back(rowText(i, 0) + " | " + rowText(i, 1));
        return out;
    }
};

TEST_F(RegistrationTest, FirstVisitRegistersExactlyThePresentObjects) {
    fillHouse(house);
    // A fixed seed makes the roll repeatable. The checks below that both outcomes occur depend on
    // it, as another seed might show or hide everything.
    th::Random::seed(3);
    loadHouse(house);

    int present = 0, hidden = 0;
    for (Node* n : taskObjects()) {
        std::string k = key(n);
        ASSERT_TRUE(store.hasKey(k)) << n->path();
        int v = store.getInt(k);
        EXPECT_TRUE(v == 0 || v == 1) << n->path();
        EXPECT_EQ(n->activeSelf(), v == 1) << n->path();
        (v ? present : hidden)++;
        if (categoryOf(*n) == TaskCategory::Plaster) {
            // The default of -1 tells a missing key from a stored 0: a wall's plastered flag must
            // be written at registration, even for a wall that rolled hidden.
            EXPECT_EQ(store.getInt(progress::isPlastedKey(k), -1), 0) << n->path();
        }
    }
    // The seed gives a mix, so both outcomes of the toss are seen.
    EXPECT_GT(present, 0);
    EXPECT_GT(hidden, 0);
    // Only present objects count towards the total; a hidden one has a key but adds no work.
    EXPECT_EQ(c->totalTasks, present);
    EXPECT_EQ(c->taskDone, 0);
    for (TaskCategory cat : progress::kTaskCategories)
        EXPECT_EQ(listsIn(cat), expectedLists(cat)) << progress::keyPart(cat);

    // The loading routine's save wrote everything under the own house's job number -1.
    progress::CategoryLists trash = expectedLists(TaskCategory::Trash);
    EXPECT_EQ(store.getString("House 1t_parents-1"), progress::encodeRooms(trash.rooms));
    EXPECT_EQ(store.getString("House 1t_tasks-1"), progress::encodeCounts(trash.counts));
    // Here too the -1 default makes the check fail if the key was never written, which matters
    // most for the two values expected to be 0.
    EXPECT_EQ(store.getInt("TotalTasksHouse 1-1", -1), present);
    EXPECT_EQ(store.getInt("TotalTaskDoneHouse 1-1", -1), 0);
    EXPECT_EQ(store.getInt("emailHouse 1-1", -1), 0);

    // One row per room and category, trash first, keyed by category letter and index.
    std::vector<std::string> ids;
    // The index restarts for each category: two trash rooms and one dirt room give t0, t1, d0.
    // These ids must line up with the rows one to one.
    for (TaskCategory cat : progress::kTaskCategories)
        for (std::size_t k = 0; k < listsIn(cat).rooms.size(); ++k)
            ids.push_back(std::string(progress::keyPart(cat)) + std::to_string(k));
    EXPECT_EQ(c->parentid, ids);
    ASSERT_EQ(c->tasks.size(), ids.size());
    // The list's container holds exactly the rows the controller knows, with no stray child left
    // in it.
    EXPECT_EQ(c->content->childCount(), ids.size());
    for (std::size_t i = 0; i < c->tasks.size(); ++i) EXPECT_TRUE(c->tasks[i]->activeSelf());
}

TEST_F(RegistrationTest, TaskComponentsHoldTheirKeyAndTheController) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    addTask(house, "Kitchen", "Spot1", Kind::Patch, {0, 0.5f, 3});
    addTask(house, "Hall", "Wall1", Kind::Wall, {0, 1.6f, 5});
    loadAllPresent(house);

    auto* bag = inHouse("Kitchen/Bag1")->getComponent<game::trashBagScript>();
    // The key is object name, room name, the house name twice and then the job number, here -1,
    // with no separators between them.
    EXPECT_EQ(bag->HashKey, "Bag1KitchenHouse 1House 1-1");
    EXPECT_EQ(bag->RayCaster.get(), c);
    EXPECT_EQ(inHouse("Kitchen/Spot1")->getComponent<game::mouldScript>()->rayCaster.get(), c);
    // The wall sees the controller's own plaster lists, not copies of them.
    auto* wall = inHouse("Hall/Wall1")->getComponent<game::plastingScript>();
    EXPECT_EQ(wall->parents.get(), &c->plaster_parents);
    EXPECT_EQ(wall->noOftasks.get(), &c->plaster_task);
    EXPECT_EQ(wall->tasksDone.get(), &c->plaster_tasksDone);
    // Writing through the controller and reading through the wall shows that both use the same
    // vector, so a change on one side is seen by the other at once.
    c->plaster_task[0] = 7;
    EXPECT_EQ((*wall->noOftasks.get())[0], 7);
}

TEST_F(RegistrationTest, ReloadOfTheSameHouseAndJobShowsTheSameProgress) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    addTask(house, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
    addTask(house, "Kitchen", "Spot1", Kind::Patch, {0, 0.5f, 3});
    addTask(house, "Hall", "Wall1", Kind::Wall, {0, 1.6f, 5});
    addTask(house, "Hall", "Wall2", Kind::Wall, {2, 1.6f, 5});
    addTask(house, "Hall", "Hidden", Kind::Bag, {2, 0.5f, 3});
    // The condition fixes the roll: the five listed tasks must be present and the sixth hidden, or
    // the totals checked below would vary.
    loadFirstVisitWhere(house, [&] { return allPresentBut("Hall/Hidden"); });

    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    // Fade is a routine that works over time, so it needs the two seconds to finish; the calls for
    // the bag and the wall are made directly.
    c->startRoutine(c->Fade(inHouse("Kitchen/Spot1")));
    run(2.0);
    c->Plasted(inHouse("Hall/Wall1"));
    c->emailGenerated = true;  // as if the end-of-house email step had run
    c->SaveAllTasks();
    // The rows must be read before leaving the house, because leaving empties the task list.
    std::vector<std::string> rowsBefore = rowTexts();
    int done = c->taskDone, total = c->totalTasks;
    // One bag, one patch and one wall are done. The total is 5 rather than 6 because the hidden
    // bag was never counted.
    ASSERT_EQ(done, 3);
    ASSERT_EQ(total, 5);

    leaveHouse();
    EXPECT_TRUE(c->tasks.empty());
    loadHouse(house);

    EXPECT_EQ(rowTexts(), rowsBefore);
    EXPECT_EQ(c->taskDone, done);
    EXPECT_EQ(c->totalTasks, total);
    EXPECT_TRUE(c->emailGenerated);
    EXPECT_EQ(c->trashBagScript_parents, std::vector<std::string>{"Kitchen"});  // not registered again
    // Bag1's completion survives as a count of 1 in the single Kitchen entry; registering the bags
    // again would have added a second Kitchen entry.
    EXPECT_EQ(c->trashBagScript_tasksDone, std::vector<int>{1});
    EXPECT_FALSE(inHouse("Kitchen/Bag1")->activeSelf());
    EXPECT_TRUE(inHouse("Kitchen/Bag2")->activeSelf());
    EXPECT_FALSE(inHouse("Kitchen/Spot1")->activeSelf());
    EXPECT_FALSE(inHouse("Hall/Hidden")->activeSelf());

    // The plastered wall stays, shows its own repaired look without bumps and is offered no more.
    Node* wall = inHouse("Hall/Wall1");
    EXPECT_TRUE(wall->activeSelf());
    EXPECT_EQ(wall->tag(), "Untagged");
    auto& m = wall->getComponent<th::MeshRenderer>()->material();
    // On reload the wall gets its own look, whereas a wall plastered during play shows
    // repairedLook.
    EXPECT_EQ(m.getTexture("_MainTex"), ownLook.get());
    EXPECT_EQ(m.getTexture("_BumpMap"), nullptr);
    Node* other = inHouse("Hall/Wall2");
    EXPECT_EQ(other->tag(), "DryWall");
    // The unplastered wall keeps its bump map, so restoring one wall does not strip the material
    // of the other.
    EXPECT_NE(other->getComponent<th::MeshRenderer>()->material().getTexture("_BumpMap"), nullptr);
}

TEST_F(RegistrationTest, TheSameHouseUnderAnotherJobRollsAnew) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    addTask(house, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
    addTask(house, "Hall", "Spot1", Kind::Patch, {0, 0.5f, 3});
    loadFirstVisitWhere(house, [&] { return allPresentBut("Kitchen/Bag2"); });
    // The key depends on the current job, so it has to be taken before the job changes; the same
    // call gives a different key afterwards.
    std::string ownKey = key(inHouse("Kitchen/Bag2"));
    leaveHouse();

    // Job 0 of the same house: no key of its own yet, so the hidden bag may come up this time.
    c->OpenedEmail = 0;
    // The job number is set before loading because it is part of every key the load reads and
    // writes.
    loadAllPresent(house);
    ASSERT_TRUE(allPresent());
    // The ending "House 10" is the house name followed by job 0.
    EXPECT_EQ(key(inHouse("Kitchen/Bag2")), "Bag2KitchenHouse 1House 10");
    EXPECT_EQ(store.getInt(key(inHouse("Kitchen/Bag2"))), 1);
    EXPECT_EQ(store.getInt(ownKey, -1), 0);  // the own house's roll is untouched
    EXPECT_EQ(c->totalTasks, 3);
    // Each job keeps its own lists: job 0 stores two Kitchen bags, while job -1 still stores the
    // one that was present there.
    EXPECT_EQ(store.getString("House 1t_tasks0"), "2/");
    EXPECT_EQ(store.getString("House 1t_tasks-1"), "1/");
}

TEST_F(RegistrationTest, AnObjectTheTemplateGainedRegistersBeforeTheSavedEntries) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    loadAllPresent(house);
    leaveHouse();

    // The template gains a bag after this house and job were saved; only the new bag rolls.
    addTask(house, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
    // Written out by hand because the loop needs the key after the house has been left, when there
    // is no loaded bag to take it from.
    const std::string bag2Key = "Bag2KitchenHouse 1House 1-1";
    // Tries up to 63 seeds until the new bag comes up present. Bag1 already has its key, so the
    // seed only decides Bag2.
    for (std::uint64_t seed = 1; seed < 64; ++seed) {
        th::Random::seed(seed);
        loadHouse(house);
        if (inHouse("Kitchen/Bag2")->activeSelf()) break;
        leaveHouse();
        // Without this the stored 0 would be restored on the next load, and the bag would stay
        // hidden whatever the seed.
        store.deleteKey(bag2Key);
    }
    Node* bag2 = inHouse("Kitchen/Bag2");
    ASSERT_TRUE(bag2->activeSelf());
    // The new bag registers first and makes a Kitchen entry of its own; the saved Kitchen entry is
    // then appended without merging. The counts therefore add up to 2 while the stored total is
    // still 1.
    EXPECT_EQ(c->trashBagScript_parents, (std::vector<std::string>{"Kitchen", "Kitchen"}));
    EXPECT_EQ(c->trashBagScript_task, (std::vector<int>{1, 1}));
    EXPECT_EQ(c->totalTasks, 1) << "the saved total wins over the registered sum";
    EXPECT_EQ(c->parentid, (std::vector<std::string>{"t0", "t1"}));

    // The tally and the notice use the room's first entry.
    c->DestroyTrash(bag2);
    // The tally goes to the first entry whose room matches, so index 0 becomes 1 and index 1 stays
    // 0. The first row is then full at 1 / 1, which is enough for the notice although the second
    // row stands at 0 / 1.
    EXPECT_EQ(c->trashBagScript_tasksDone, (std::vector<int>{1, 0}));
    EXPECT_EQ(rowText(0, 1), "1 / 1");
    EXPECT_TRUE(rowFinished(0));
    EXPECT_EQ(rowText(1, 1), "0 / 1");
    EXPECT_EQ(noticeText(), "Tasks in Kitchen are Completed");
}

TEST_F(RegistrationTest, StoredListsTheGameNeverWritesAreMended) {
    // The lists have two rooms, one count and two done values. They are cut to the shortest, so
    // only Kitchen with count 2 and done 0 remains, and Hall goes together with its done value of
    // 1.
    store.setString("House 1t_parents-1", "Kitchen/Hall/");
    store.setString("House 1t_tasks-1", "2/");
    store.setString("House 1t_TD-1", "0/1/");
    store.setString("House 1d_parents-1", "");  // present, and empty: adds nothing
    store.setString("House 1d_tasks-1", "");
    store.setString("House 1d_TD-1", "");
    store.setInt("TotalTasksHouse 1-1", 2);
    store.setInt("TotalTaskDoneHouse 1-1", 0);
    // Clearing the log first ensures that a matching line found below comes from this load.
    th::Log::clear();
    loadHouse(house);

    EXPECT_EQ(c->trashBagScript_parents, std::vector<std::string>{"Kitchen"});
    EXPECT_EQ(c->trashBagScript_task, std::vector<int>{2});
    EXPECT_EQ(c->trashBagScript_tasksDone, std::vector<int>{0});
    EXPECT_TRUE(c->dirt_parents.empty() && c->dirt_task.empty() && c->dirt_tasksDone.empty());
    bool logged = false;
    for (const th::LogLine& line : th::Log::lines())
        logged = logged || line.text.find("House 1t_parents-1") != std::string::npos;
    EXPECT_TRUE(logged);
    // Only the mended Kitchen entry makes a row; the empty dirt lists make none.
    EXPECT_EQ(c->tasks.size(), 1u);
    EXPECT_EQ(store.getString("House 1t_TD-1"), "0/") << "saved back whole and equal in length";
}

TEST_F(RegistrationTest, OnlyAsManyStoredRoomsAsTheHouseCanHaveAreRead) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    loadAllPresent(house);
    leaveHouse();
    const auto lists = progress::categoryKeys("House 1", TaskCategory::Trash, -1);
    std::string rooms, counts;
    // Together with the leading Kitchen this stores 20001 rooms, the number looked for in the log.
    for (int i = 0; i < 20000; ++i) {
        rooms += "Room " + std::to_string(i) + "/";
        counts += "1/";
    }
    store.setString(lists.rooms, "Kitchen/" + rooms);
    store.setString(lists.counts, "1/" + counts);
    store.setString(lists.done, "0/" + counts);
    th::Log::clear();
    loadHouse(house);
    // The limit is the number of rooms in the house but at least 64, so a small house like this
    // one keeps 64 entries out of 20001.
    const std::size_t most = std::max<std::size_t>(64, c->currHouse->childCount());
    EXPECT_EQ(c->trashBagScript_parents.size(), most);
    // Entries are kept from the front, so the real room, stored first, survives the cut.
    EXPECT_EQ(c->trashBagScript_parents[0], "Kitchen");
    EXPECT_LE(c->tasks.size(), most);
    bool logged = false;
    for (const th::LogLine& line : th::Log::lines())
        logged = logged || line.text.find("20001 rooms") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(RegistrationTest, StoredNumbersAtTheIntLimitsNeverWrap) {
    addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
    addTask(house, "Kitchen", "Bag2", Kind::Bag, {1, 0.5f, 3});
    addTask(house, "Hall", "Bag3", Kind::Bag, {2, 0.5f, 3});
    loadAllPresent(house);
    leaveHouse();
    // Adding one to this value would overflow a signed int, which is undefined behaviour in C++,
    // so every counter set to it must stop there.
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    const auto lists = progress::categoryKeys("House 1", TaskCategory::Trash, -1);
    store.setString(lists.rooms, "Kitchen/Hall/");
    // The number in the text is kMax, so Kitchen starts with both its count and its done value at
    // the limit, while Hall has ordinary ones.
    store.setString(lists.counts, "2147483647/1/");
    store.setString(lists.done, "2147483647/0/");
    store.setInt(progress::totalTaskDoneKey("House 1", -1), kMax);
    store.setInt(progress::totalTasksKey("House 1", -1), kMax);
    store.setInt("Bag3HallHouse 1House 1-1", kMax);  // a task key holds 0 or 1
    th::Log::clear();
    loadHouse(house);
    // A stored value other than 0 or 1 is not taken as present: the bag stays hidden and its key
    // is logged.
    EXPECT_FALSE(inHouse("Hall/Bag3")->activeSelf());
    bool taskKeyLogged = false;
    for (const th::LogLine& line : th::Log::lines())
        taskKeyLogged = taskKeyLogged || line.text.find("Bag3HallHouse 1House 1-1") != std::string::npos;
    EXPECT_TRUE(taskKeyLogged);

    // Finishing one more bag would push both the overall and the Kitchen done count past the
    // limit. Both must stay at kMax, and the reward is still paid, leaving the amount at 10.
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    EXPECT_EQ(c->taskDone, kMax);
    EXPECT_EQ(c->trashBagScript_tasksDone[0], kMax);
    EXPECT_EQ(c->totalTasks, kMax);
    EXPECT_EQ(store.getInt("Amount"), 10);
}

}  // namespace
}  // namespace jobs_test
