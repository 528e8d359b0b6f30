// Accepting a job, going back to the own house, and the switch between houses.
//
// The job number of the house in play (OpenedEmail, part of every save key) changes only here, at
// the moment of a switch: after the house being left has been saved under its own keys and before
// the next house loads. Reading an email only sets shownEmail.
#include <algorithm>

#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/core/log.h"
#include "progress/keys.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

// Saves the house being left, tears it down and starts loading `house` as job `job`.
void switchHouse(rayCastSript& c, Node* house, int job) {
    show(c.openedEmailPanel, false);
    c.SaveAllTasks();
    c.Reset();
    show(c.LoadingScreen, true);
    c.OpenedEmail = job;
    c.shownEmail = -1;
    c.HouseName = house->name();
    c.startRoutine(c.Init(house));
}

}  // namespace

void rayCastSript::ContinueButton() {
    ClickSound();
    int n = shownEmail;
    if (n < 0 || std::size_t(n) + 1 >= houses.size() || !houses[std::size_t(n) + 1]) {
        // A stored email the game never writes (more of them than job houses) leads nowhere.
        th::Log::warn("rayCastSript: email " + std::to_string(n) + " has no job house; nothing to accept");
        return;
    }
    switchHouse(*this, houses[std::size_t(n) + 1].get(), n);
    TutorialSkipped();
    show(instructionPanel, false);
}

void rayCastSript::MyHouse() {
    ClickSound();
    if (houses.empty() || !houses[0]) return;
    // At home exactly when the own house is in play; a job house whose name merely contains the own
    // house's name ("House 10" and "House 1") is not home.
    if (HouseName == houses[0]->name()) {
        Node* control = selectedControl(*this);
        if (Node* label = childOf(control ? control->parent() : nullptr, 3)) startRoutine(PopUpMsg(label));
        return;
    }
    switchHouse(*this, houses[0].get(), progress::kOwnHouseJob);
    TutorialSkipped();
}

void rayCastSript::ChangeHouse(Node* houseObj) {
    if (!houseObj) return;
    // The job number follows from the house: houses[0] is the own house (-1), houses[n + 1] is the
    // job of email n.
    auto at = std::find_if(houses.begin(), houses.end(),
                           [houseObj](const Ref<Node>& h) { return h.get() == houseObj; });
    if (at == houses.end()) {
        th::Log::warn("rayCastSript: " + houseObj->name() + " is not one of the house templates; no switch");
        return;
    }
    switchHouse(*this, houseObj, int(at - houses.begin()) - 1);
}

}  // namespace game
