// The intro before the first game and the three-step tutorial (look, walk, open the task list), and
// TutorialSkipped, the common step that brings the whole in-game HUD up.
#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "progress/keys.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

// The room label shown when play starts, by the name of the house in play.
const char* startRoomLabel(const std::string& houseName) {
    // The match is exact, so any other house name, an empty one included, falls through to the
    // last label.
    if (houseName == "House 2") return "Bedroom 2";
    if (houseName == "House 1") return "Jrs Bedroom";
    return "Drawing Room";
}

}  // namespace

// One handler serves two presses. The first, with no saved choice, starts the intro; the next
// finds isTutorialLoaded set and goes on to play, as does a first press when the stored value is
// not 0.
void rayCastSript::Tutorial() {
    if (isTutorialLoaded || prefs().getInt(progress::kTutorial) != 0) {
        play();
        TutorialSkipped();
    } else {
        // Set before the routine starts, so a press during the fade starts the game instead of a
        // second intro.
        isTutorialLoaded = true;
        startRoutine(Tutorial_BG());
    }
    ClickSound();
}

// Runs in stages: fade the card in, slide two of its parts into place, fade the label in, then pop
// the control up. The card or label may be destroyed while the routine is suspended, so the
// references are tested again after the waits.
th::Routine rayCastSript::Tutorial_BG() {
    Ref<Node> card = childOf(tutorialPanel, 0);
    Ref<th::UiImage> image = card ? card->getComponent<th::UiImage>() : nullptr;
    if (!image) co_return;
    image->setRaycastTarget(true);  // from now on the intro takes the touches meant for what lies below

    // Alpha grows by the seconds each frame took, so the fade lasts about a second at any frame
    // rate. With frames of 0.25 s the image gets 0, 0.25, 0.5, 0.75 and 1, and 1.25 ends the loop.
    for (float a = 0; a <= 1;) {
        if (!image) co_return;
        image->setColor({1, 1, 1, a});
        a += float(world().time().deltaTime);
        co_await th::endOfFrame();
    }
    co_await th::endOfFrame();

    if (!card) co_return;
    if (auto* tweens = tweensFor(*this)) {
        Node* c = card.get();
        // Children 0 and 2 only mark the places where children 1 and 3 come to rest.
        if (Node* part = c->child(1); part && c->child(0)) tweens->move(part, c->child(0)->position(), 0.6);
        if (Node* part = c->child(3); part && c->child(2))
            tweens->move(part, c->child(2)->position(), 0.6).ease(th::Ease::Spring).delay(0.4);
    }
    // The later slide starts after 0.4 s and takes 0.6 s, so both are over when this wait ends.
    co_await th::seconds(1);

    if (!card) co_return;
    Ref<th::Text> label = firstText(childOf(card.get()->child(3), 0));
    if (label) {
        for (float a = 0; a <= 1;) {
            if (!label) co_return;
            label->setColor({1, 1, 1, a});
            a += float(world().time().deltaTime);
            co_await th::endOfFrame();
        }
        co_await th::endOfFrame();
    }

    if (!card) co_return;
    if (Node* control = childOf(card.get()->child(3), 2))
        if (auto* tweens = tweensFor(*this))
            tweens->scale(control, th::Vec3(1.0f), 0.5).ease(th::Ease::Spring);
}

// Ends the look step and opens the walk step. The flag makes later calls do nothing, and
// TutorialSkipped sets it too, so looking around after a skip brings no hint back.
void rayCastSript::FirstTutorialCompleted() {
    if (isFirstTutorialShown) return;
    showEach({childOf(skip_Tutorial, 1)}, false);
    showEach({childOf(skip_Tutorial, 2), joyStickPanel.get()}, true);
    isFirstTutorialShown = true;
}

void rayCastSript::SecondTutorialCompleted() {
    if (isJoystickTutorialDone) return;
    showEach({joyStickPanel.get(), childOf(skip_Tutorial, 2)}, false);
    showEach({childOf(skip_Tutorial, 3), scrollView.get()}, true);
    if (Node* pointer = taskPointer.get()) {
        pointer->setActive(true);
        // The pointer swings between its resting height and 10 units lower, one second each way,
        // until TutorialSkipped cancels it.
        th::Vec3 p = pointer->position();
        if (auto* tweens = tweensFor(*this))
            tweens->move(pointer, {p.x, p.y - 10, p.z}, 1).axes(th::Axis::Y).pingPong();
    }
    isJoystickTutorialDone = true;
}

// Both ways out of the tutorial end here. It sets every step's flag, so a step completed later
// cannot reopen its panel over the HUD.
void rayCastSript::TutorialSkipped() {
    showEach({joyStickPanel.get(), toolsPanel.get(), coinCounter(*this), touchFieldPanel.get(),
              tabButton.get(), scrollView.get(), exitButton.get(), pauseButton.get()},
             true);
    show(actionCall_textPanel, actionIndicator);
    is_Casting = true;

    show(skip_Tutorial, false);
    isFirstTutorialShown = true;
    if (Node* pointer = taskPointer.get()) {
        pointer->setActive(false);
        if (auto* image = pointer->getComponent<th::UiImage>()) image->setEnabled(false);
        // Nothing shows the pointer again, so its bobbing need not go on.
        if (auto* tweens = world().service<th::Tweens>()) tweens->cancelAll(pointer);
    }
    isTutorialCompleted = true;
    isJoystickTutorialDone = true;

    showEach({node()->child(0), node()->child(1)}, false);
    showEach({node()->child(2)}, true);

    if (Node* tools = toolsPanel.get()) {
        // Hides all the tools first, then shows child 1 alone, whatever state the panel was in.
        for (std::size_t i = 0; i < tools->childCount(); ++i) tools->child(i)->setActive(false);
        showEach({tools->child(1)}, true);
    }
    // Only the hand button shows, so the menu is collapsed: its next tap expands it.
    _p1 = false;
    show(BucketPurchaseConfirmation, false);

    setText(childOf(roomName, 0), startRoomLabel(HouseName));
    show(roomName, true);
}

void rayCastSript::TaskViewTutorial() { showEach({childOf(skip_Tutorial, 3)}, false); }

void rayCastSript::Tutorials() { show(skip_Tutorial, true); }

// Flips the tick mark inside the pressed toggle and stores the result: 1 makes Tutorial skip the
// intro, 0 brings it back. Without a selected control or a mark, nothing is stored.
void rayCastSript::DontShowAgain() {
    Node* mark = childOf(childOf(selectedControl(*this), 1), 0);
    if (!mark) return;
    mark->setActive(!mark->activeSelf());
    prefs().setInt(progress::kTutorial, mark->activeSelf() ? 1 : 0);
}

}  // namespace game
