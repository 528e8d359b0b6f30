/*
 * GameScene assembles the node tree and wires it to the controller; GameTest owns what outlives a
 * scene, namely the store, the audio system and a temporary content folder. A test may first fill
 * the store, then calls launch(), which builds the scene and runs one frame. After that it drives
 * the game through frames, keys and clicks and looks at the nodes through s() and c(). relaunch()
 * replaces the scene but keeps the store, so saved progress can be checked across a restart.
 */
#pragma once
// A small game scene built in code for the menu, tutorial, rating and email tests: the player, its
// camera and the controller, every panel and HUD object those Parts use, three house templates and
// an email list item template. Services: an in-memory store, tweens, input, the UI event system and
// an audio system that records what it plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/controller_helpers.h"
#include "game/game_types.h"
#include "game/ray_cast_sript.h"
#include "jobs/jobs_types.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "platform/services/url_opener.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"
#include "progress/saved_progress.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"
#include "ui/ui_types.h"

namespace game::test {

// The fixed time step of a simulated frame, so results do not depend on how fast the test machine
// is.
inline constexpr double kDt = 1.0 / 60.0;
inline const char* const kHouseNames[] = {"My House", "House 1", "House 2"};

// One world with its services and the scene objects the tests look at.
struct GameScene {
    // The store and the audio system are borrowed and must outlive the scene. build() comes last,
    // when the services are already installed in the world.
    GameScene(th::Store& store, th::AudioSystem& audio) {
        audio.install(world);
        th::installStore(world, store);
        input.install(world);
        ui.install(world);
        build();
    }
    // The destructor's body runs before the members are destroyed, so the world still exists when
    // the store is detached from it.
    ~GameScene() { th::uninstallStore(world); }

    // Declared first because tweens is constructed from it. Members are destroyed in reverse
    // order, so the world also outlasts the services below it.
    th::World world;
    th::Input input;
    th::Tweens tweens{world};
    th::UiSystem ui;

    // The pointers from here on are set by build() and do not own what they point to.
    rayCastSript* c = nullptr;
    Node *player = nullptr, *camera = nullptr, *controller = nullptr;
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
    // Follows the order in which build() adds the toggles: 0 is the action prompts, 1 the sound, 2
    // the music.
    th::Toggle* settingToggle(int i) const {
        return settings->child(std::size_t(i))->getComponent<th::Toggle>();
    }
    // These three go by child position, so nodes added earlier under the same parent in build()
    // would shift them. The tab holds TaskTab, then EmailButton; the email panel holds Title,
    // Viewport, Back, then NoMoreOffers.
    Node* emailButton() const { return tab->child(1); }
    Node* badge() const { return tab->child(1)->child(0); }
    Node* noMoreOffersNote() const { return emailPanel->child(3); }

    // Makes a node with a UiRect. The default position is the middle of a 1280 by 720 screen, so
    // nodes made without a position lie on top of one another.
    Node* make(const std::string& name, Node* parent, bool active = true, th::Vec2 size = {100, 60},
               th::Vec3 pos = {640, 360, 0}) {
        Node* n = world.createNode(name, parent);
        n->setActive(active);
        auto* r = n->addComponent<th::UiRect>();
        r->size = size;
        n->setPosition(pos);
        return n;
    }
    Node* label(const std::string& name, Node* parent, const std::string& text = "") {
        Node* n = make(name, parent);
        n->addComponent<th::Text>()->setText(text);
        return n;
    }
    Node* button(const std::string& name, Node* parent, th::Vec3 pos = {640, 360, 0}) {
        Node* n = make(name, parent, true, {200, 60}, pos);
        n->addComponent<th::UiImage>();
        n->addComponent<th::Button>();
        return n;
    }
    // Makes a toggle whose check mark starts out matching its state and which calls the named
    // method on the controller node. The method is bound by a string, so the compiler does not
    // notice when it is renamed. The controller node must exist before this is called.
    Node* toggle(const std::string& name, Node* parent, bool on, const char* method) {
        Node* n = make(name, parent);
        n->addComponent<th::UiImage>();
        Node* check = make("Check", n, on);
        auto* t = n->addComponent<th::Toggle>();
        t->graphic = check;
        // Sets the starting state silently, and before the callback is attached, so building the
        // scene does not count as the user flipping a setting.
        t->setIsOnWithoutNotify(on);
        th::CallBinding b;
        b.target = controller;
        b.method = method;
        t->onValueChanged.push_back(b);
        return n;
    }

    // Builds parents before children and the controller's component near the end, since its fields
    // point at nearly everything else. The order of siblings matters: several nodes are found by
    // their index, here and in the accessors above.
    void build() {
        player = world.createNode("Player");
        footsteps = player->addComponent<th::AudioSource>();
        // Play on awake is off for all three sources, so none of them starts by itself when the
        // scene comes up.
        footsteps->playOnAwake = false;
        camera = world.createNode("Main Camera", player);
        camera->addComponent<th::AudioSource>()->playOnAwake = false;
        // The controller sits below the camera, which sits below the player, so it moves with
        // both.
        controller = world.createNode("Controller", camera);
        for (const char* n : {"Hands View", "Mop View", "Tool View"})
            world.createNode(n, controller)->setActive(false);
        Node* musicNode = world.createNode("Music");
        music = musicNode->addComponent<th::AudioSource>();
        music->playOnAwake = false;

        Node* canvas = world.createNode("Canvas");
        canvas->addComponent<th::Canvas>();
        mainMenu = make("MainMenu", canvas);
        for (const char* n : {"Title", "Play", "Settings", "Widget", "WithBanner", "WithoutBanner"})
            make(n, mainMenu);
        pause = make("Pause", canvas, false);
        settings = make("Settings", canvas, false);
        tab = make("Tab", canvas, false);
        make("TaskTab", tab);
        Node* emailBtn = button("EmailButton", tab);
        make("Badge", emailBtn, false);
        homeRow = make("HomeRow", tab);
        homeButton = button("HomeButton", homeRow);
        for (const char* n : {"Icon", "Caption"}) make(n, homeRow);
        // Becomes child 3 of the row, after HomeButton, Icon and Caption. The node is active, but
        // alpha 0 hides its text at the start, so a test has to look at the colour to see whether
        // it shows.
        label("AtHome", homeRow, "You are already at home")->getComponent<th::Text>()->setColor({1, 1, 1, 0});
        exitConfo = make("ExitConfirmation", canvas, false);
        emailPanel = make("EmailPanel", canvas, false, {1280, 720});
        make("Title", emailPanel);
        Node* viewport = make("Viewport", emailPanel, true, {1000, 600});
        // With its pivot at the top centre, y = 660 puts the list's top edge on that of the
        // viewport: 360 + 600 / 2. Items are then laid out from there with a gap of 10.
        emailScreen = make("EmailScreen", viewport, true, {1000, 600}, {640, 660, 0});
        emailScreen->getComponent<th::UiRect>()->pivot = {0.5f, 1.0f};
        emailScreen->addComponent<th::VerticalLayout>()->spacing = 10;
        make("Back", emailPanel);
        label("NoMoreOffers", emailPanel, "No further offers")->setActive(false);
        openedEmail = make("OpenedEmail", canvas, false);
        make("Picture", openedEmail)->addComponent<th::UiImage>();
        for (const char* n : {"Sender", "Subject", "Body"}) label(n, openedEmail);
        overlay = make("Overlay", canvas, false);
        loading = make("Loading", canvas, false);
        make("Background", loading);
        Node* bar = make("Bar", loading);
        bar->addComponent<th::Scrollbar>();
        label("Percent", bar);
        instruction = make("Instructions", canvas, false);

        joystick = make("Joystick", canvas, false);
        tools = make("Tools", canvas, false);
        for (const char* n : {"Expand", "Hand", "Mop", "Trowel"}) make(n, tools);
        touchField = make("TouchField", canvas, false);
        exitButton = make("ExitButton", canvas, false);
        tabButton = make("TabButton", canvas, false);
        make("Icon", tabButton);
        make("Marker", tabButton, false);
        roomName = make("RoomName", canvas, false);
        label("Text", roomName);
        scrollView = make("Progress", canvas, false);
        Node* widget = make("Widget", scrollView);
        make("Bar", widget)->addComponent<th::UiImage>();
        for (const char* n : {"Label", "Count", "AllDone"}) make(n, widget);
        make("Hint", scrollView);
        coinCounter = make("Coins", canvas, false);
        Node* cash = label("Cash", coinCounter, "0");
        prompt = make("Prompt", canvas, false);
        Node* promptText = label("Text", prompt);
        taskView = make("TaskView", canvas, false);
        make("Content", taskView);
        bucketConfirm = make("BucketConfirmation", canvas, false);
        label("Question", bucketConfirm);

        tutorialPanel = make("Intro", canvas);
        Node* card = make("Card", tutorialPanel);
        // The card is not a raycast target, so its image does not catch clicks meant for something
        // else.
        card->addComponent<th::UiImage>()->setRaycastTarget(false);
        // The parts start off the screen at the height of their marks, 600 units away: PartA at
        // -300 to the left of MarkA at 300, PartB at 1500 to the right of MarkB at 900.
        make("MarkA", card, true, {10, 10}, {300, 400, 0});
        make("PartA", card, true, {10, 10}, {-300, 400, 0});
        make("MarkB", card, true, {10, 10}, {900, 200, 0});
        Node* partB = make("PartB", card, true, {10, 10}, {1500, 200, 0});
        label("Caption", partB, "Clean the house");
        make("Tick", partB);
        // Active but scaled to zero, so whether it shows is a matter of its scale and not of its
        // active flag. The rate panel and its stars below start the same way.
        make("Go", partB)->setLocalScale(th::Vec3(0.0f));
        skipTutorial = make("TutorialOverlay", canvas, false);
        make("Skip", skipTutorial);
        make("LookHint", skipTutorial);
        make("WalkHint", skipTutorial, false);
        make("TaskHint", skipTutorial, false);
        taskPointer = make("TaskPointer", canvas, false, {20, 20}, {100, 100, 0});
        taskPointer->addComponent<th::UiImage>();
        ratePanel = make("RatePanel", canvas);
        ratePanel->setLocalScale(th::Vec3(0.0f));
        Node* starsRow = make("Stars", make("Frame", ratePanel));
        for (int i = 0; i < 5; ++i) make("Star" + std::to_string(i), starsRow)->setLocalScale(th::Vec3(0.0f));
        topPanel = make("TopPanel", canvas);
        Node* holder = make("Holder", topPanel);
        make("Icons", holder);
        // Starts hidden, at the same x as PointerSpot and 50 units above it.
        arrivalPointer = make("ArrivalPointer", holder, false, {20, 20}, {1000, 650, 0});
        pointerSpot = make("PointerSpot", holder, true, {10, 10}, {1000, 600, 0});
        Node* withBanner = make("TopWithBanner", canvas);
        Node* withoutBanner = make("TopWithoutBanner", canvas);

        // Templates: outside the scene, copied in when used.
        emailItem = world.createStorageNode("EmailItem");
        emailItem->addComponent<th::UiRect>()->size = {1000, 100};
        emailItem->setPosition({640, 0, 0});
        Node* pic = world.createNode("PictureFrame", emailItem);
        world.createNode("Picture", pic)->addComponent<th::UiImage>();
        for (const char* n : {"Sender", "Subject", "Preview"})
            world.createNode(n, emailItem)->addComponent<th::Text>();
        Node* open = world.createNode("Open", emailItem);
        open->addComponent<th::UiRect>()->size = {200, 60};
        // A local position, relative to the item, so the button goes along with every copy. The
        // item reaches 500 to either side of its centre and the button covers 250 to 450, so it
        // lies inside the right end.
        open->setLocalPosition({350, 0, 0});
        open->addComponent<th::UiImage>();
        open->addComponent<th::Button>();
        world.createNode("Label", open)->addComponent<th::Text>()->setText("OPEN");
        // Filled in the order of kHouseNames, so the index of a house is also the index of its
        // name.
        for (const char* name : kHouseNames) houses.push_back(world.createStorageNode(name));

        // The controller last, once everything it points at exists; its start-up runs in the first frame.
        c = controller->addComponent<rayCastSript>();
        c->houses = {houses[0], houses[1], houses[2]};
        // The email lists run in parallel: entry i of the names, subjects, bodies and sprites
        // belongs together. All four need the same length, three here.
        c->senderNames = {"Ann", "Bob", "Cyd"};
        c->subjects = {"Kitchen job", "Garage job", "Attic job"};
        c->body = {"Please  come", "Bring a mop\nand a bucket", "Up the stairs"};
        c->senderSprites = {std::string("Senders/Ann"), std::string("Senders/Bob"),
                            std::string("Senders/Cyd")};
        c->emailPrefab = emailItem;
        c->emailScreen = emailScreen;
        c->emailpanel = emailPanel;
        c->openedEmailPanel = openedEmail;
        // Three variants in a fixed order: the plain panel, the one with a banner, the one
        // without.
        c->topPanel = {topPanel, withBanner, withoutBanner};
        c->MainMenu = mainMenu;
        c->pauseScreenPanel = pause;
        c->settingsPanel = settings;
        c->tabScreeenPanel = tab;
        c->ExitConfoPanel = exitConfo;
        c->BackgroundOverlay = overlay;
        c->LoadingScreen = loading;
        c->instructionPanel = instruction;
        c->joyStickPanel = joystick;
        c->toolsPanel = tools;
        c->touchFieldPanel = touchField;
        c->exitButton = exitButton;
        c->tabButton = tabButton;
        c->roomName = roomName;
        c->scrollView = scrollView;
        c->TaskViewPort = taskView;
        // The Content node, the first and only child made under TaskView above.
        c->content = taskView->child(0);
        c->Cash = cash->getComponent<th::Text>();
        c->text = promptText->getComponent<th::Text>();
        c->actionCall_textPanel = prompt;
        c->BucketPurchaseConfirmation = bucketConfirm;
        c->tutorialPanel = tutorialPanel;
        c->skip_Tutorial = skipTutorial;
        c->taskPointer = taskPointer;
        c->ratePanel = ratePanel;
        c->MusicAudio = music;

        // The settings toggles: action prompts on, sound on, music off, as the scene sets them.
        toggle("ActionIndicator", settings, true, "ActionIndicator_Toggle");
        toggle("Sound", settings, true, "Toggle_Sound");
        toggle("Music", settings, false, "Toggle_Music");
    }
};

// Base fixture. SetUp() does not build a scene, so that a test can prepare the store first;
// anything that uses the scene has to come after launch().
class GameTest : public ::testing::Test {
protected:
    // Registers the component types once per test suite, before its first test and so before a
    // scene is built from them.
    static void SetUpTestSuite() {
        registerGameTypes();
        registerJobsTypes();
        registerUiTypes();
        th::registerWidgetTypes();
        th::registerAudioTypes();
    }

    void SetUp() override {
        th::Log::setEcho(false);
        th::Log::clear();
        // A fixed seed makes random choices repeat from run to run.
        th::Random::seed(7);
        // Gives the click sound a real file under the content root set on the next line, where the
        // clip name "Sounds/Click" leads to it.
        th::test::writeWav(dir / "content/resources/Sounds/Click.wav", 0.02);
        th::Resources::setRoots({dir / "content"});
        // These settings, like the log, the random seed and the flag below, are shared by the
        // whole process. They are set again before each test so that an earlier one cannot leak
        // into it.
        th::AppServices::settings().urlOpenMode = th::UrlOpenMode::Record;
        th::UrlOpener::clearRecord();
        rayCastSript::is_Casting = true;
    }
    void TearDown() override {
        // The scene goes first, while the resource roots and the services it uses are still in
        // place.
        scene.reset();
        th::Resources::setRoots({});
        th::AppServices::clearQuitRequest();
    }

    // Builds the scene and runs the frame in which the controller starts.
    void launch() {
        // Needed although the next line assigns a new scene: without it the new one would be
        // built, and would install the store, before the old one's destructor detached it.
        scene.reset();
        scene = std::make_unique<GameScene>(store, audio);
        frame();
    }
    // Quits and starts the app again: a new scene over the same save store.
    void relaunch() {
        // Commits pending changes first, as the new scene reads its progress from this same store.
        store.commit();
        launch();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) scene->world.frame(kDt);
    }
    // Rounds down and adds a frame, so that the time run is not cut short: one second is 60 + 1 =
    // 61 frames.
    void runFor(double seconds) { frame(int(seconds / kDt) + 1); }
    // Runs until the loading routine of a house has finished (eleven steps and half a second).
    void finishLoading() { runFor(0.8); }
    // Press and release fall in separate frames, so the game sees the key go down and then come
    // up. Two frames have passed on return.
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

    // Counts the plays recorded so far, leaving out muted ones, so a test of the sound setting can
    // compare the count before and after an action.
    int clicksPlayed() const {
        int n = 0;
        for (const th::PlayRecord& p : audio.plays())
            if (p.clip == "Sounds/Click" && !p.muted) ++n;
        return n;
    }
    // Writes the three saved values of email n straight into the store, without going through the
    // controller. Called before launch(), it sets up the progress that the scene starts with.
    void storeEmail(int n, int spriteIndex, int houseIndex, const std::string& text) {
        store.setInt(progress::emailSpriteIndexKey(n), spriteIndex);
        store.setInt(progress::emailHouseIndexKey(n), houseIndex);
        store.setString(progress::emailBodyKey(n), text);
    }

    // Both dereference the current scene, so they need a launch() first, and references taken from
    // them end with the next launch() or relaunch().
    rayCastSript& c() { return *scene->c; }
    GameScene& s() { return *scene; }

    th::test::TempDir dir;
    th::AudioSystem audio;
    th::Store store = th::Store::openInMemory();
    // Declared last so that it is destroyed first, while the store and the audio system it refers
    // to still exist.
    std::unique_ptr<GameScene> scene;
};

}  // namespace game::test
