// The task list: rows per room and category, the room tally, the house counter with its coins and the
// room completion notice.
#include <algorithm>
#include <limits>

#include "game/controller_helpers.h"
#include "game/feedback.h"
#include "jobs/task_lists.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"

namespace game {

// Keeps the per-room task counts, shows them as list rows and pays out when a task is done.
// addTaskToRoom fills three parallel lists per category, reached by reference through TaskLists,
// and Init_Tasks then turns their current contents into rows, so it has to run after the lists are
// filled. A finished task goes through RoomTally for its room and IncTasks for the house.
// IsAllTaskCompleted compares the room's counts, so it belongs after RoomTally. ClearTasks empties
// all of this before another house.
TaskLists listsOf(rayCastSript& c, TaskCategory category) {
    switch (category) {
        case TaskCategory::Dirt:
            return {c.dirt_parents, c.dirt_task, c.dirt_tasksDone};
        case TaskCategory::Plaster:
            return {c.plaster_parents, c.plaster_task, c.plaster_tasksDone};
        case TaskCategory::Trash:
            break;
    }
    return {c.trashBagScript_parents, c.trashBagScript_task, c.trashBagScript_tasksDone};
}

std::string_view rowTitleSuffix(TaskCategory category) {
    switch (category) {
        case TaskCategory::Trash:
            return " - Throw Away Trash";
        case TaskCategory::Dirt:
            return " - Clean the Dirt";
        case TaskCategory::Plaster:
            return " - Paster the Wall";
    }
    return "";
}

// The number is the room's index in its category's list, so a key stays right only while rooms are
// appended, not reordered or removed singly.
std::string rowKey(TaskCategory category, std::size_t k) {
    return std::string(progress::keyPart(category)) + std::to_string(k);
}

int findRoom(const std::vector<std::string>& rooms, std::string_view room) {
    auto it = std::find(rooms.begin(), rooms.end(), room);
    return it == rooms.end() ? -1 : int(it - rooms.begin());
}

void addTaskToRoom(rayCastSript& c, TaskCategory category, const std::string& room) {
    TaskLists l = listsOf(c, category);
    int k = findRoom(l.rooms, room);
    // A second task in "Kitchen" finds its index and raises the count from 1 to 2. Neither
    // totalTasks nor the rows change here.
    if (k >= 0 && std::size_t(k) < l.counts.size()) {
        saturatingIncrement(l.counts[std::size_t(k)]);
        return;
    }
    // All three lists grow together, so one index keeps naming the same room in each.
    l.rooms.push_back(room);
    l.counts.push_back(1);
    l.done.push_back(0);
}

float progressFill(int taskDone, int totalTasks) {
    if (totalTasks == 0) return 1.0f;
    // With 3 of 4 tasks done this is 0.25 * 3 = 0.75. The result is not clamped, so a done count
    // above the total gives more than 1.
    return (1.0f / float(totalTasks)) * float(taskDone);
}

int& saturatingIncrement(int& v) {
    // Tested before adding, because overflowing a signed int is undefined behaviour.
    if (v < std::numeric_limits<int>::max()) {
        ++v;
    } else {
        th::Log::warn(
            "a task count is at the int limit (a stored value the game did not write); it stays there");
    }
    return v;
}

namespace {
// In the 720-high reference space: just above the action prompt, below the middle of the view.
constexpr float kNoticeRestY = 270;

Node* progressChild(const rayCastSript& c, std::size_t i) {
    Node* widget = c.scrollView ? c.scrollView->child(0) : nullptr;
    return widget ? widget->child(i) : nullptr;
}

void countText(Node* row, int done, int count) {
    if (Node* label = row ? row->child(1) : nullptr)
        setText(label, std::to_string(done) + " / " + std::to_string(count));
}

void showFinished(rayCastSript& c, Node* row) {
    if (auto* image = row ? row->getComponent<th::UiImage>() : nullptr) image->setSprite(c.OnTasksComplete);
}
}  // namespace

Node* allDoneMarker(const rayCastSript& c) { return progressChild(c, 3); }

// Reads the counters as they stand, so call it after changing taskDone or totalTasks.
void showProgress(rayCastSript& c) {
    Node* bar = progressChild(c, 0);
    if (auto* image = bar ? bar->getComponent<th::UiImage>() : nullptr)
        image->setFillAmount(progressFill(c.taskDone, c.totalTasks));
    if (FeedbackFx* fx = c.feedback.get()) fx->showTaskCount(c.taskDone, c.totalTasks);
}

void showPrompt(rayCastSript& c, const char* s) { c.setPrompt(s); }

std::string roomOf(const Node& n) { return n.parent() ? n.parent()->name() : std::string(); }

bool leavingPlay(const Node& n) {
    for (const Node* p = &n; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// Uses the house name and job number of this moment, so a key for a house must be built before a
// switch changes them.
std::string currentHashKey(const rayCastSript& c, const Node& n) {
    return progress::HashKey(n, c.HouseName, c.OpenedEmail);
}

namespace {
// Makes one row per room in list order. A second call without ClearTasks in between would add the
// same rows and keys again.
void buildRows(rayCastSript& c, TaskCategory category) {
    TaskLists l = listsOf(c, category);
    // Checked before the template, so a category without tasks logs no error.
    if (l.rooms.empty()) return;
    if (!c.prefabText || !c.content) {
        th::Log::error("rayCastSript: the task list needs prefabText and content; no rows are made");
        return;
    }
    for (std::size_t k = 0; k < l.rooms.size(); ++k) {
        Node* row = c.world().instantiate(*c.prefabText, c.content.get());
        // Loading keeps the three lists the same length; a shorter list shows 0 rather than failing.
        int done = k < l.done.size() ? l.done[k] : 0;
        int count = k < l.counts.size() ? l.counts[k] : 0;
        if (row->childCount() == 2) {
            setText(row->child(0), l.rooms[k] + std::string(rowTitleSuffix(category)));
            countText(row, done, count);
        }
        row->setActive(true);
        // Loaded progress may already be complete, and RoomTally marks a row only when a task is
        // counted, so a finished row has to be marked here.
        if (done == count) showFinished(c, row);
        // The key and the row are pushed as a pair: parentid[i] names tasks[i], which RoomTally
        // relies on.
        c.parentid.push_back(rowKey(category, k));
        c.tasks.push_back(row);
    }
}
}  // namespace

void rayCastSript::Init_Tasks() {
    InitText_trashBagTasks();
    InitText_dirtTasks();
    InitText_wallPlastingTasks();
}

void rayCastSript::InitText_trashBagTasks() { buildRows(*this, TaskCategory::Trash); }
void rayCastSript::InitText_dirtTasks() { buildRows(*this, TaskCategory::Dirt); }
void rayCastSript::InitText_wallPlastingTasks() { buildRows(*this, TaskCategory::Plaster); }

// Loading appends to the room lists, so entries left from the previous house would mix with the
// next one's.
void rayCastSript::ClearTasks() {
    for (TaskCategory category : progress::kTaskCategories) {
        TaskLists l = listsOf(*this, category);
        l.rooms.clear();
        l.counts.clear();
        l.done.clear();
    }
    parentid.clear();
    tasks.clear();
    taskDone = 0;
    totalTasks = 0;
    // Destroyed children stay in place until the end of the frame, so the indices do not shift
    // during the loop. Everything under content goes, not just the rows.
    if (Node* list = content.get())
        for (std::size_t i = 0; i < list->childCount(); ++i) world().destroy(list->child(i));
}

// Counts one finished task for its room, then finds the row by key. With parentid holding t0, t1,
// d0, the first dirt room has key "d0" and its row is tasks[2].
void rayCastSript::RoomTally(TaskCategory c, const std::string& room) {
    TaskLists l = listsOf(*this, c);
    int k = findRoom(l.rooms, room);
    // An unknown room changes nothing here; the house counter is raised separately by IncTasksAt.
    if (k < 0 || std::size_t(k) >= l.done.size() || std::size_t(k) >= l.counts.size()) return;
    int done = saturatingIncrement(l.done[std::size_t(k)]);
    int count = l.counts[std::size_t(k)];
    auto j = std::find(parentid.begin(), parentid.end(), rowKey(c, std::size_t(k)));
    // The done count has already been raised, so a missing row costs only the display.
    if (j == parentid.end() || std::size_t(j - parentid.begin()) >= tasks.size()) return;
    Node* row = tasks[std::size_t(j - parentid.begin())].get();
    countText(row, done, count);
    if (done == count) showFinished(*this, row);
}

// For callers without a place of their own: the feedback appears 1.5 units ahead of the
// controller's node.
void rayCastSript::IncTasks() { IncTasksAt(node()->position() + node()->forward() * 1.5f); }

void rayCastSript::IncTasksAt(th::Vec3 at) {
    constexpr int kTaskCoins = 10;
    saturatingIncrement(taskDone);
    // Taken after the increment and by exact equality, so the house finishes on the call that
    // reaches the total.
    const bool houseDone = totalTasks == taskDone;
    if (houseDone) {
        if (Node* marker = allDoneMarker(*this)) marker->setActive(true);
        // CreateEmailUI shows the new-email badge when it finds this at 1, then sets it back to 0.
        prefs().setInt(progress::kEmailGenerate, 1);
    }
    showProgress(*this);
    // Read before the coins are added, so the feedback receives both the old and the new amount.
    const int before = AppAmount();
    addAppAmount(kTaskCoins);
    if (FeedbackFx* fx = feedback.get()) {
        fx->taskFinished(at, kTaskCoins, before, AppAmount());
        if (houseDone) {
            // Counts at the int limit stay there (see saturatingIncrement), and so does the card's sum.
            const long long earned = static_cast<long long>(kTaskCoins) * totalTasks;
            // The product is formed in 64 bits and then capped: 300,000,000 tasks would earn
            // 3,000,000,000, which becomes 2,147,483,647.
            fx->houseFinished(static_cast<int>(std::min<long long>(earned, std::numeric_limits<int>::max())),
                              world().time().time - houseStartTime);
        }
    } else if (Cash) {
        Cash->setText(std::to_string(AppAmount()));
    }
    // A tap for a task, a longer buzz for the house.
    if (houseDone)
        vibrate(0.8f, 350);
    else
        vibrate(0.5f, 80);
}

void rayCastSript::showCoins() {
    if (FeedbackFx* fx = feedback.get())
        fx->showCoins(AppAmount());
    else if (Cash)
        Cash->setText(std::to_string(AppAmount()));
}

void rayCastSript::IsAllTaskCompleted(std::string ParentName) {
    auto roomDone = [&](TaskCategory category) {
        TaskLists l = listsOf(*this, category);
        int k = findRoom(l.rooms, ParentName);
        // A room absent from a category has nothing left to do there, while a list too short for
        // the index counts as unfinished.
        if (k < 0) return true;
        std::size_t i = std::size_t(k);
        return i < l.counts.size() && i < l.done.size() && l.counts[i] == l.done[i];
    };
    // A category without this room does not hold the notice back.
    if (!roomDone(TaskCategory::Trash) || !roomDone(TaskCategory::Plaster) || !roomDone(TaskCategory::Dirt))
        return;

    Node* notice = TaskCompleteNotify.get();
    if (!notice) return;
    notice->setActive(true);
    setText(notice, "Tasks in " + ParentName + " are Completed");

    auto* tweens = world().service<th::Tweens>();
    // Without the tween service the notice stays active where it is, with the new text.
    if (!tweens) return;
    // The notice rests wholly on screen, between the prompt and the middle of the view (half the
    // main menu's height would put its middle on the screen's bottom edge).
    const float restY = kNoticeRestY;
    // Slide in, hold, shrink away, then park shrunk at -150 and regain full size for the next room.
    tweens->move(notice, {0, restY, 0}, 1.0).axes(th::Axis::Y);
    // Every delay counts from this call, not from the previous tween: the notice arrives at 1.0 s,
    // shrinks from 2.0 to 3.0, moves away by 3.1 and is full size again at 3.2.
    tweens->scale(notice, th::Vec3(0.0f), 1.0).delay(2.0);
    // Starts only once the notice has shrunk to nothing, so the quick move is not seen.
    tweens->move(notice, {0, -150, 0}, 0.1).axes(th::Axis::Y).delay(3.0);
    tweens->scale(notice, th::Vec3(1.0f), 0.1).delay(3.1);
}

}  // namespace game
