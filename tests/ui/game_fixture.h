#pragma once
// The game scene of the menu, tutorial, rating and email tests: the player rig and the controller,
// every panel and HUD object those tests use, three house templates and an email list item
// template, with a click sound of its own. A relaunch builds the scene anew over the same store.
#include <memory>
#include <string>
#include <vector>

#include "game/controller_helpers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "platform/services/url_opener.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "progress/saved_progress.h"
#include "tests/fixture/scene_test.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"

namespace game::test {

inline constexpr double kDt = 1.0 / 60.0;

// The menus' scene over a store that outlives it (a relaunch builds a new one), and the objects the
// tests look at.
struct GameScene : TestWorld {
    GameScene(th::Store& store, th::AudioSystem& audio) : TestWorld(store, kDt, &audio, Physics::Off) {
        load({"rig", "menus"});
        Node* canvas = find("/Canvas");
        auto panel = [&](const char* name) { return canvas->findChild(name); };
        mainMenu = panel("MainMenu");
        overlay = panel("Overlay");
        pause = panel("Pause");
        settings = panel("Settings");
        tab = panel("Tab");
        exitConfo = panel("ExitConfirmation");
        emailPanel = panel("EmailPanel");
        emailScreen = find("/Canvas/EmailPanel/Viewport/EmailScreen");
        openedEmail = panel("OpenedEmail");
        loading = panel("Loading");
        instruction = panel("Instructions");
        joystick = panel("Joystick");
        tools = panel("Tools");
        touchField = panel("TouchField");
        exitButton = panel("ExitButton");
        tabButton = panel("TabButton");
        roomName = panel("RoomName");
        scrollView = panel("Progress");
        coinCounter = panel("Coins");
        prompt = panel("Prompt");
        taskView = panel("TaskView");
        bucketConfirm = panel("BucketConfirmation");
        tutorialPanel = panel("Intro");
        skipTutorial = panel("TutorialOverlay");
        taskPointer = panel("TaskPointer");
        ratePanel = panel("RatePanel");
        topPanel = panel("TopPanel");
        arrivalPointer = find("/Canvas/TopPanel/Holder/ArrivalPointer");
        pointerSpot = find("/Canvas/TopPanel/Holder/PointerSpot");
        homeRow = find("/Canvas/Tab/HomeRow");
        homeButton = homeRow->child(0);
        emailItem = c->emailPrefab.get();
        for (const auto& h : c->houses) houses.push_back(h.get());
        footsteps = player->getComponent<th::AudioSource>();
        music = c->MusicAudio.get();
    }

    Node *mainMenu = nullptr, *overlay = nullptr, *pause = nullptr, *settings = nullptr, *tab = nullptr,
         *exitConfo = nullptr, *emailPanel = nullptr, *emailScreen = nullptr, *openedEmail = nullptr,
         *loading = nullptr, *instruction = nullptr;
    Node *joystick = nullptr, *tools = nullptr, *touchField = nullptr, *exitButton = nullptr,
         *tabButton = nullptr, *roomName = nullptr, *scrollView = nullptr, *coinCounter = nullptr,
         *prompt = nullptr, *taskView = nullptr, *bucketConfirm = nullptr;
    Node *tutorialPanel = nullptr, *skipTutorial = nullptr, *taskPointer = nullptr, *ratePanel = nullptr;
    Node *topPanel = nullptr, *arrivalPointer = nullptr, *pointerSpot = nullptr;
    Node *homeRow = nullptr,
         *homeButton = nullptr;  // the my-house button; child 3 of its row is the pop-up text
    Node* emailItem = nullptr;   // the list item template
    std::vector<Node*> houses;
    th::AudioSource* footsteps = nullptr;
    th::AudioSource* music = nullptr;

    // The in-game HUD that TutorialSkipped brings up (the prompt panel follows the setting).
    std::vector<Node*> hud() const {
        return {joystick, tools, coinCounter, touchField, tabButton, scrollView, exitButton, roomName};
    }
    th::Toggle* settingToggle(int i) const {
        return settings->child(std::size_t(i))->getComponent<th::Toggle>();
    }
    Node* emailButton() const { return tab->child(1); }
    Node* badge() const { return tab->child(1)->child(0); }
    Node* noMoreOffersNote() const { return emailPanel->child(3); }

    // UI objects a test adds: a rect (100 x 60 at the screen's centre unless given), a button.
    Node* make(const std::string& name, Node* parent, bool active = true, th::Vec2 size = {100, 60},
               th::Vec3 pos = {640, 360, 0}) {
        Node* n = world.createNode(name, parent);
        n->setActive(active);
        auto* r = n->addComponent<th::UiRect>();
        r->size = size;
        n->setPosition(pos);
        return n;
    }
    Node* button(const std::string& name, Node* parent, th::Vec3 pos = {640, 360, 0}) {
        Node* n = make(name, parent, true, {200, 60}, pos);
        n->addComponent<th::UiImage>();
        n->addComponent<th::Button>();
        return n;
    }
};

class GameTest : public ::testing::Test, public AppState {
protected:
    void SetUp() override {
        th::test::writeWav(dir / "content/resources/Sounds/Click.wav", 0.02);
        th::Resources::setRoots({dir / "content"});
    }
    void TearDown() override { scene.reset(); }

    // Builds the scene and runs the frame in which the controller starts.
    void launch() {
        scene.reset();
        scene = std::make_unique<GameScene>(store, audio);
        frame();
    }
    // Quits and starts the app again: a new scene over the same save store.
    void relaunch() {
        store.commit();
        launch();
    }

    void frame(int n = 1) { scene->frames(n); }
    void runFor(double seconds) { frame(int(seconds / kDt) + 1); }
    // Runs until the loading routine of a house has finished (eleven steps and half a second).
    void finishLoading() { runFor(0.8); }
    void escape() {
        scene->input.feedKey("Escape", true);
        frame();
        scene->input.feedKey("Escape", false);
        frame();
    }
    // A mouse click at the centre of a UI object, routed by the event system.
    void clickOn(Node* n) {
        th::Rect r = th::uiRectOf(*n);
        scene->input.feedMouseMove((r.min + r.max) * 0.5f);
        scene->input.feedMouseButton(th::MouseButton::Left, true);
        frame();
        scene->input.feedMouseButton(th::MouseButton::Left, false);
        frame();
    }
    void select(Node* control) { scene->world.service<th::EventSystem>()->setSelected(control); }

    int clicksPlayed() const {
        int n = 0;
        for (const th::PlayRecord& p : audio.plays())
            if (p.clip == "Sounds/Click" && !p.muted) ++n;
        return n;
    }
    void storeEmail(int n, int spriteIndex, int houseIndex, const std::string& text) {
        store.setInt(progress::emailSpriteIndexKey(n), spriteIndex);
        store.setInt(progress::emailHouseIndexKey(n), houseIndex);
        store.setString(progress::emailBodyKey(n), text);
    }

    rayCastSript& c() { return *scene->c; }
    GameScene& s() { return *scene; }

    th::test::TempDir dir;
    std::unique_ptr<GameScene> scene;
};

}  // namespace game::test
