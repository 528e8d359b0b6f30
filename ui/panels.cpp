// Opening and closing the full-screen panels: pause, settings, tab screen, task list, exit
// confirmation, and the click sound they share.
#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/services/app_services.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

// Shows or hides main-menu children 1 to the last; child 0 stays as it is.
void showMenuItems(rayCastSript& c, bool on) {
    Node* menu = c.MainMenu.get();
    if (!menu || !menu->shown()) return;
    for (std::size_t i = 1; i < menu->childCount(); ++i) menu->child(i)->setActive(on);
}

}  // namespace

void rayCastSript::openPanel(Node* panel) {
    ClickSound();
    showEach(
        {joyStickPanel.get(), toolsPanel.get(), coinCounter(*this), scrollView.get(),
         actionCall_textPanel.get(), exitButton.get(), touchFieldPanel.get(), settingsPanel.get(),
         pauseScreenPanel.get(), tabScreeenPanel.get(), tabButton.get(), roomName.get(), emailpanel.get()},
        false);
    // A panel covers the carry controls and the pause control too, and puts the rating card away
    // until play resumes.
    showEach({instructionPanel.get(), pauseButton.get()}, false);
    PutRateCardAway();
    is_Casting = false;
    show(BucketPurchaseConfirmation, false);  // goes with the tools it was opened from
    showMenuItems(*this, false);
    if (!panel) return;
    panel->setActive(true);
    panel->setLocalScale(th::Vec3(0.0f));
    show(BackgroundOverlay, true);
    if (auto* tweens = tweensFor(*this)) tweens->scale(panel, th::Vec3(1.0f), 0.1).ease(th::Ease::Spring);
}

void rayCastSript::closePanel(Node* panel, const std::vector<Node*>& objects) {
    ClickSound();
    if (panel) panel->setActive(false);
    for (Node* n : objects)
        if (n) n->setActive(true);
    show(actionCall_textPanel, actionIndicator);
    show(BackgroundOverlay, false);
    showMenuItems(*this, true);
    bool backToPlay = shown(toolsPanel);
    if (backToPlay && carrying()) {
        // Still carrying: the carry controls come back, the tools and the view ray stay away.
        show(toolsPanel, false);
        show(instructionPanel, carryingGhost());
    }
    if (shown(toolsPanel)) is_Casting = true;
    if (backToPlay) {
        show(pauseButton, true);
        if (rateCardOwed) PopRateCard();
    }
}

void rayCastSript::pauseResumeButton() {
    ClickSound();
    if (!shown(pauseScreenPanel)) {
        openPanel(pauseScreenPanel.get());
        return;
    }
    GoogleInterstitialAds();
    closePanel(pauseScreenPanel.get(), {exitButton.get(), joyStickPanel.get(), scrollView.get(),
                                        toolsPanel.get(), touchFieldPanel.get(), actionCall_textPanel.get(),
                                        tabButton.get(), coinCounter(*this), roomName.get()});
}

void rayCastSript::settingsBtn() {
    ClickSound();
    if (shown(settingsPanel)) {
        closePanel(settingsPanel.get(), {prevScreen.get()});
        return;
    }
    if (shown(MainMenu))
        prevScreen = MainMenu;
    else if (shown(pauseScreenPanel))
        prevScreen = pauseScreenPanel;
    openPanel(settingsPanel.get());
}

void rayCastSript::tabBtn() {
    ClickSound();
    if (shown(tabScreeenPanel)) {
        // The room label stays hidden until the pause panel closes or the house changes.
        closePanel(tabScreeenPanel.get(),
                   {exitButton.get(), joyStickPanel.get(), scrollView.get(), toolsPanel.get(),
                    touchFieldPanel.get(), actionCall_textPanel.get(), tabButton.get(), coinCounter(*this)});
        return;
    }
    if (isEmailcame) {
        if (Node* emailButton = childOf(tabScreeenPanel, 1))
            if (auto* tweens = tweensFor(*this)) tweens->scale(emailButton, th::Vec3(1.1f), 1).pingPong();
        isEmailcame = false;
    }
    // The marker on the tab button; nothing shows it again.
    if (Node* marker = childOf(selectedControl(*this), 1)) marker->setActive(false);
    openPanel(tabScreeenPanel.get());
}

void rayCastSript::btn_taskList() {
    show(TaskViewPort, !shown(TaskViewPort));
    if (!isTutorialCompleted) {
        TutorialSkipped();
        isTutorialCompleted = true;
    }
}

void rayCastSript::YesButton() {
    prefs().flush();
    th::AppServices::requestQuit();
}

void rayCastSript::NoButton() { closePanel(ExitConfoPanel.get(), {}); }

void rayCastSript::ClickSound() { playSound("Sounds/Click"); }

}  // namespace game
