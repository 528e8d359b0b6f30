// The game's flow: start-up, the per-frame step, loading a house behind the loading bar, the back key,
// returning to the main menu and restarting.
#include <cmath>

#include "ads/ads_script.h"
#include "game/controller_helpers.h"
#include "game/feedback.h"
#include "game/global_values.h"
#include "game/ray_cast_sript.h"
#include "game/tool_motion.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/scene_files.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"

namespace game {

namespace {
// The effects layer, an object of its own at the top of the scene (it goes with the scene).
void buildFeedback(rayCastSript& c) {
    if (c.feedback) return;
    Node* root = c.world().createNode("Feedback");
    auto* fx = root->addComponent<FeedbackFx>();
    fx->build(c);
    c.feedback = fx;
}

// The tools' motions, on the controller's own object; after the rest poses are recorded.
void buildToolMotion(rayCastSript& c) {
    if (c.toolMotion) return;
    auto* tm = c.node()->addComponent<ToolMotion>();
    tm->build(c);
    c.toolMotion = tm;
}

void setPlayerControllerEnabled(rayCastSript& c, bool on) {
    setComponentEnabled(c.player(), "FirstPersonController", on);
}

void placePlayer(rayCastSript& c) {
    if (Node* p = c.player()) {
        p->setPosition(c.OrgPosChar);
        p->setEuler(c.fps_Rot);
    }
}
}  // namespace

void rayCastSript::start() {
    if (Node* p = player()) {
        OrgPosChar = p->position();
        fps_Rot = p->euler();
    }
    // No house is loaded yet, so no floor: the player waits at the start pose, without falling, until
    // a house has loaded and Init switches the controller on.
    setPlayerControllerEnabled(*this, false);
    IsCleaning = false;
    layerMask = int(th::Layers::mask({"Objects", "Bucket"}));
    if (mop) MopPos = mop->localPosition();
    if (p_trowler) {
        PlstPos = p_trowler->localPosition();
        PlstRot = p_trowler->localEuler();
    }
    _p1 = false;
    is_Casting = true;
    p_trowler_OnTool = false;
    emailGenerated = true;
    actionIndicator = Sound = Music = true;
    OpenedEmail = -1;
    shownEmail = -1;
    prevDetecet = nullptr;
    currHouse = nullptr;
    prevScreen = nullptr;
    if (houses.empty() || !houses[0]) {
        th::Log::error("rayCastSript: the scene gives no house templates");
        return;
    }
    HouseName = houses[0]->name();
    buildFeedback(*this);
    buildToolMotion(*this);
    LoadSettings();
    showCoins();
    setText(BucketPurchaseConfirmation.get(),
            "Do you want to buy plaster bucket?\nCost: " + std::to_string(bucketPrice));
    if (MusicAudio) MusicAudio->setEnabled(Music);
    if (GlobalValues::isGameRestart) {
        play();
        GlobalValues::isGameRestart = false;
    }
    if (prefs().getInt("isMusicOn") == 0) {
        prefs().setInt("Sound", 1);
        prefs().setInt("isMusicOn", 1);
    }
}

void rayCastSript::update() {
    auto* input = world().service<th::Input>();
    if (input && input->keyReleased("Escape")) EscapeResponse();
    if (taskDone == totalTasks && !emailGenerated) GenrateEmail();
    if (is_Casting) DetectObjects();
    updateHighlight();
    if (FeedbackFx* fx = feedback.get()) fx->showAim(is_Casting && shown(joyStickPanel));

    // Banner-aware layout, every frame, also while the main menu is hidden.
    Node* menu = MainMenu.get();
    auto place = [](Node* what, Node* where) {
        // Only a real move: an unchanged pose would still mark the whole subtree for re-layout.
        if (what && where && what->position() != where->position()) what->setPosition(where->position());
    };
    bool banner = Ads_Script::Banner_Shown;
    if (menu) place(menu->child(3), menu->child(banner ? 4 : 5));
    if (topPanel.size() >= 3) place(topPanel[0].get(), topPanel[banner ? 1 : 2].get());
}

void rayCastSript::play() {
    setPlayerControllerEnabled(*this, false);
    placePlayer(*this);
    show(MainMenu, false);
    show(LoadingScreen, true);
    show(tutorialPanel, false);
    if (houses.empty() || !houses[0]) return;
    HouseName = houses[0]->name();
    // Play always enters the own house, which is job -1: after a job house the own house's progress
    // must not be read and written under that job's number.
    OpenedEmail = -1;
    startRoutine(Init(houses[0].get()));
    OpanRatePanel();
}

th::Routine rayCastSript::Init(Node* house) {
    Ref<Node> houseRef = house;
    Node* bar = LoadingScreen ? LoadingScreen->child(1) : nullptr;
    if (!houseRef) co_return;
    Node* copy = th::instantiateTemplate(world(), *houseRef);
    if (!copy) {
        // A house whose content cannot be built (the fault is logged): back to the menu, nothing saved.
        show(LoadingScreen, false);
        show(MainMenu, true);
        co_return;
    }
    currHouse = copy;
    copy->setActive(true);

    for (float p = 0; p < 1.1f; p += 0.1f) {
        if (bar) {
            if (auto* label = bar->getComponentInChildren<th::Text>(true))
                label->setText(std::to_string(int(std::lround(p * 100.0f))) + "%");
            if (auto* scroll = bar->getComponent<th::Scrollbar>()) scroll->setSize(p);
        }
        co_await th::nextFrame();
    }
    co_await th::seconds(0.5);

    show(touchFieldPanel, true);
    if (!isTutorialCompleted) show(skip_Tutorial, true);
    for (auto* panel :
         {&BackgroundOverlay, &MainMenu, &LoadingScreen, &openedEmailPanel, &emailpanel, &tabScreeenPanel})
        show(*panel, false);
    LoadEmails();
    LoadAllTasks();
    SaveAllTasks();
    Init_Tasks();
    houseStartTime = world().time().time;
    setPlayerControllerEnabled(*this, true);
}

void rayCastSript::EscapeResponse() {
    // Nothing to go back to while a house loads; the intro skips ahead, as its start control does.
    if (shown(LoadingScreen)) return;
    if (isTutorialLoaded && shown(tutorialPanel)) {
        play();
        return;
    }
    if (shown(RestartConfoPanel))
        CancelRestart();
    else if (shown(BucketPurchaseConfirmation))
        getBucket();
    else if (shown(pauseScreenPanel))
        pauseResumeButton();
    else if (shown(settingsPanel))
        settingsBtn();
    else if (shown(tabScreeenPanel))
        tabBtn();
    else if (shown(openedEmailPanel))
        openEmail();
    else if (shown(emailpanel))
        openEmails();
    else if (shown(ExitConfoPanel))
        NoButton();
    else if (shown(MainMenu))
        openPanel(ExitConfoPanel.get());
    // In play: the moments the pause control is on screen, a carry included.
    else if (shown(toolsPanel) || shown(pauseButton))
        pauseResumeButton();
}

void rayCastSript::Reset() {
    ClickSound();
    // A cleaning run ends with its house: its patch goes, and the next view-ray step must not take the
    // run for one interrupted by a look away.
    if (IsCleaning) InterruptCleaning();
    if (ToolMotion* tm = toolMotion.get()) tm->stopAll();
    setPlayerControllerEnabled(*this, false);
    placePlayer(*this);
    // A carry ends with the house it belongs to; the tool menu starts collapsed in the next one.
    EndCarry();
    _p1 = false;
    ClearTasks();
    if (Node* screen = emailScreen.get())
        for (std::size_t i = 0; i < screen->childCount(); ++i) world().destroy(screen->child(i));
    emails.clear();
    if (currHouse) world().destroy(currHouse.get());
    show(BucketPurchaseConfirmation, false);  // nothing to buy a bucket for until the next house
    is_Casting = true;
    emailGenerated = true;
}

void rayCastSript::mainMenuButton() {
    Reset();
    openPanel(MainMenu.get());
    show(instructionPanel, false);
    show(actionCall_textPanel, false);
    if (scrollView) show(scrollView->child(1), false);
    is_Casting = false;
}

void rayCastSript::AskRestart() {
    ClickSound();
    Node* panel = RestartConfoPanel.get();
    if (!panel) {
        th::Log::error("rayCastSript: no RestartConfoPanel; the save is not wiped without asking");
        return;
    }
    panel->setActive(true);
    if (Node* card = panel->child(0)) {
        card->setLocalScale(th::Vec3(0.0f));
        if (auto* tweens = world().service<th::Tweens>())
            tweens->scale(card, th::Vec3(1.0f), 0.1).ease(th::Ease::Spring);
    }
}

void rayCastSript::CancelRestart() {
    ClickSound();
    show(RestartConfoPanel, false);
}

void rayCastSript::Restart() {
    prefs().deleteAll();
    // At once: a kill in the next moment must not bring the old progress back.
    prefs().commit();
    GlobalValues::isGameRestart = true;
    world().loadScene("SampleScene");
}

void rayCastSript::Exit() { openPanel(ExitConfoPanel.get()); }

}  // namespace game
