#pragma once
// The controller's task lists by category, and the small steps the task list, persistence and the
// three cleaning actions share.
#include <string>
#include <string_view>
#include <vector>

#include "game/ray_cast_sript.h"

namespace game {

// The three parallel lists of one category, as the controller holds them.
struct TaskLists {
    std::vector<std::string>& rooms;
    std::vector<int>& counts;
    std::vector<int>& done;
};
TaskLists listsOf(rayCastSript& c, TaskCategory category);

// " - Throw Away Trash", " - Clean the Dirt", " - Paster the Wall".
std::string_view rowTitleSuffix(TaskCategory category);
// The key of row k of a category in `parentid`: "t0", "d3", "p1" ...
std::string rowKey(TaskCategory category, std::size_t k);
// Adds one to a count unless it is already at the int limit, where a stored count the game did not
// write may put it: then the count stays, with a log line. Returns v.
int& saturatingIncrement(int& v);
// First index of room in rooms, or -1.
int findRoom(const std::vector<std::string>& rooms, std::string_view room);

// One more present task in room: its count grows, or the room is appended with 1 task and 0 done.
void addTaskToRoom(rayCastSript& c, TaskCategory category, const std::string& room);

// Share of the house done, for the progress bar. With no tasks at all the bar shows full: there is
// nothing left to do.
float progressFill(int taskDone, int totalTasks);
// Sets the progress bar (child 0 of child 0 of scrollView) to progressFill.
void showProgress(rayCastSript& c);
// The all-done marker: child 3 of child 0 of scrollView.
Node* allDoneMarker(const rayCastSript& c);

// The action prompt of a handler, every frame its object is in view: the panel as the setting says,
// and the label set only when its text changes.
void showPrompt(rayCastSript& c, const char* s);

// The name of n's parent (the room of a task object); "" without one.
std::string roomOf(const Node& n);
// Whether n or its house is being destroyed this frame: a flight, stroke or fade that ends in the
// frame its house was left counts nothing, so no key of the old house lands under the next one's name.
bool leavingPlay(const Node& n);
// The store key of a task object built from the house and job in play now.
std::string currentHashKey(const rayCastSript& c, const Node& n);

}  // namespace game
