// Saving and loading the task progress of the house and job in play. Keys are built from HouseName and
// OpenedEmail at the moment of each access.
#include <algorithm>

#include "jobs/task_lists.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "progress/saved_progress.h"

namespace game {

namespace {
// Stored room lists are read up to the house's number of objects, and never cut below this.
constexpr std::size_t kMinStoredRooms = 64;

void saveCounters(rayCastSript& c) {
    th::Store& s = c.prefs();
    s.setInt(progress::totalTaskDoneKey(c.HouseName, c.OpenedEmail), c.taskDone);
    s.setInt(progress::totalTasksKey(c.HouseName, c.OpenedEmail), c.totalTasks);
    s.setInt(progress::emailGeneratedKey(c.HouseName, c.OpenedEmail), c.emailGenerated ? 1 : 0);
}

// Writes the category's three lists whole, then the house counters; does not commit.
void saveCategory(rayCastSript& c, TaskCategory category) {
    TaskLists l = listsOf(c, category);
    progress::saveCategory(c.prefs(), c.HouseName, category, c.OpenedEmail, l.rooms, l.counts, l.done);
    saveCounters(c);
}

// Appends the stored lists to the controller's; without a stored room list they stay as registration
// left them. Stored lists of unequal length come back cut to the shortest, with a log line.
void loadCategory(rayCastSript& c, TaskCategory category) {
    progress::LoadedCategory loaded = progress::loadCategory(c.prefs(), c.HouseName, category, c.OpenedEmail);
    if (!loaded.present) return;
    if (loaded.repair.any()) th::Log::warn(progress::describeRepair(loaded.repair, loaded.roomKey));
    // A house has no more rooms than objects; a much longer stored list is not this house's, and a
    // row for each entry would take seconds to build.
    const std::size_t cap =
        std::max<std::size_t>(kMinStoredRooms, c.currHouse ? c.currHouse->childCount() : 0);
    if (loaded.lists.rooms.size() > cap) {
        th::Log::warn("Saved task lists under " + loaded.roomKey + " hold " +
                      std::to_string(loaded.lists.rooms.size()) +
                      " rooms, more than the house can have; only the first " + std::to_string(cap) +
                      " are read");
        loaded.lists.rooms.resize(cap);
        loaded.lists.counts.resize(cap);
        loaded.lists.done.resize(cap);
    }
    TaskLists l = listsOf(c, category);
    l.rooms.insert(l.rooms.end(), loaded.lists.rooms.begin(), loaded.lists.rooms.end());
    l.counts.insert(l.counts.end(), loaded.lists.counts.begin(), loaded.lists.counts.end());
    l.done.insert(l.done.end(), loaded.lists.done.begin(), loaded.lists.done.end());
}
}  // namespace

void rayCastSript::SaveTrashTasks() { saveCategory(*this, TaskCategory::Trash); }
void rayCastSript::SaveDirtTasks() { saveCategory(*this, TaskCategory::Dirt); }
void rayCastSript::SavePlasterTasks() { saveCategory(*this, TaskCategory::Plaster); }

void rayCastSript::SaveAllTasks() {
    saveCounters(*this);
    SaveTrashTasks();
    SaveDirtTasks();
    SavePlasterTasks();
    prefs().commit();
}

void rayCastSript::LoadTarshTasks() { loadCategory(*this, TaskCategory::Trash); }
void rayCastSript::LoadDirtTasks() { loadCategory(*this, TaskCategory::Dirt); }
void rayCastSript::LoadPlasterTasks() { loadCategory(*this, TaskCategory::Plaster); }

void rayCastSript::LoadAllTasks() {
    th::Store& s = prefs();
    emailGenerated = s.getInt(progress::emailGeneratedKey(HouseName, OpenedEmail)) == 1;
    std::string doneKey = progress::totalTaskDoneKey(HouseName, OpenedEmail);
    if (s.hasKey(doneKey)) taskDone = s.getInt(doneKey);
    std::string totalKey = progress::totalTasksKey(HouseName, OpenedEmail);
    if (s.hasKey(totalKey)) totalTasks = s.getInt(totalKey);
    LoadTarshTasks();
    LoadDirtTasks();
    LoadPlasterTasks();
    if (Node* marker = allDoneMarker(*this)) marker->setActive(taskDone == totalTasks);
    showProgress(*this);
}

}  // namespace game
