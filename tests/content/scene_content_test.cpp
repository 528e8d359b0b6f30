// The real content: the start scene reaches the game scene without an error, and the game scene holds
// every object the controller and the panels address, with the child layouts the game reads by index.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/game_types.h"
#include "game/ray_cast_sript.h"
#include "platform/app/app.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/scene/scene_files.h"
#include "platform/services/resources.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "player/first_person_controller.h"
#include "player/player_settings.h"
#include "world/houses.h"

namespace content_test {
namespace {

using game::rayCastSript;
using th::Node;

// One headless run of the game, from the start scene into the game scene, shared by the tests.
class GameScene : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the tests inspect one world after a single
    // run. The world is shared: a label text or flag that one test sets stays set for the tests
    // that come after it.
    static void SetUpTestSuite() {
        th::Log::setEcho(false);
        th::registerEngineTypes();
        game::registerGameTypes();
        th::AppOptions o;
        o.headless = true;
        o.contentDir = TH_CONTENT_DIR;
        // The process id in the name gives two test processes running at once separate data
        // directories, so neither removes or reads the other's files.
        o.dataDir =
            std::filesystem::temp_directory_path() / ("th_content_test_" + std::to_string(::getpid()));
        // Process ids are reused, so an older run that ended early may have left a directory of
        // this name. Removing it makes the app start with no stored data.
        std::filesystem::remove_all(o.dataDir);
        // The fixture owns the app through a plain pointer; TearDownTestSuite deletes it.
        app_ = new th::App(o, th::installHouseExpander);
        // A single wait command: the world the tests look at is the one that stands once this
        // script has ended. Its result and output are kept, and only the first test checks them,
        // so a failure there explains failures further down.
        std::istringstream script("wait 0.5\n");
        std::ostringstream out;
        status_ = app_->runScript(script, out);
        output_ = out.str();
    }
    static void TearDownTestSuite() {
        // The path is copied because the options belong to the app, which the next line deletes.
        // The directory goes last, so that a file written while the app closes is removed as well.
        std::filesystem::path data = app_->options().dataDir;
        delete app_;
        std::filesystem::remove_all(data);
    }

    // Visits nodes until one carries the component; the callback returns false once it has a
    // match, which ends the walk. The result is null when no node has it, so each test asserts on
    // it before use.
    static rayCastSript* controller() {
        rayCastSript* found = nullptr;
        app_->world().forEachNode([&](Node& n) {
            if (auto* c = n.getComponent<rayCastSript>()) found = c;
            return found == nullptr;
        });
        return found;
    }

    // Static, because GoogleTest builds a new fixture object for each test; ordinary members would
    // not carry the running app from one test to the next.
    static th::App* app_;
    static int status_;
    static std::string output_;
};

th::App* GameScene::app_ = nullptr;
// Starts at a value other than the 0 that the first test expects, so a script that was not run
// cannot pass for a successful one.
int GameScene::status_ = -1;
std::string GameScene::output_;

// Follows child indices downwards, so {0, 0} is the first child of the first child. Once a step
// gives null, the remaining steps keep it null, and the caller gets one result to test instead of
// checking each level. An empty path returns n itself.
Node* at(Node* n, std::initializer_list<std::size_t> path) {
    for (std::size_t i : path) n = n ? n->child(i) : nullptr;
    return n;
}

// The outcome checks are expectations, so a failed status, loader error and log line are reported
// together. The assertions stop the test only where the following line would dereference the
// pointer.
TEST_F(GameScene, StartSceneLoadsTheGameSceneWithoutError) {
    EXPECT_EQ(status_, 0) << output_;
    EXPECT_EQ(app_->sceneFiles().lastError(), "");
    EXPECT_FALSE(th::Log::contains("error")) << "a log line reports a fault";
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    // Rig: controller on child 0 of the camera, the camera a child of the player with its mover.
    Node* camera = c->node()->parent();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->child(0), c->node());
    ASSERT_NE(camera->parent(), nullptr);
    EXPECT_NE(camera->parent()->getComponent<game::FirstPersonController>(), nullptr);
    EXPECT_NE(camera->getComponent<th::AudioSource>(), nullptr);
    EXPECT_NE(camera->parent()->getComponent<th::AudioSource>(), nullptr);
    EXPECT_GE(c->node()->childCount(), 3u) << "children 0-2 are switched by the tutorial";
}

// Compares the raw pointers of the controller's references with null. A field is covered only if
// it has a row in the table, so a new reference needs a new row here.
TEST_F(GameScene, EverySceneFieldOfTheControllerResolves) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    // Holding the target as an untyped pointer lets references to nodes, texts and other
    // components share one table, and the name tells which one failed.
    struct Field {
        const char* name;
        const void* target;
    };
    const Field fields[] = {
        {"text", c->text.get()},
        {"actionCall_textPanel", c->actionCall_textPanel.get()},
        {"hands", c->hands.get()},
        {"mop", c->mop.get()},
        {"p_trowler", c->p_trowler.get()},
        {"hand_btn", c->hand_btn.get()},
        {"mop_btn", c->mop_btn.get()},
        {"trowler_btn", c->trowler_btn.get()},
        {"Bucket_btn", c->Bucket_btn.get()},
        {"plaster_onTrowler", c->plaster_onTrowler.get()},
        {"plasterBucket", c->plasterBucket.get()},
        {"BucketPurchaseConfirmation", c->BucketPurchaseConfirmation.get()},
        {"paintCoinsPopup", c->paintCoinsPopup.get()},
        {"Cash", c->Cash.get()},
        {"dirt_Cleaning_PS", c->dirt_Cleaning_PS.get()},
        {"RepaiedWallTexture", c->RepaiedWallTexture.get()},
        {"content", c->content.get()},
        {"prefabText", c->prefabText.get()},
        {"OnTasksComplete", c->OnTasksComplete.get()},
        {"TaskCompleteNotify", c->TaskCompleteNotify.get()},
        {"TaskViewPort", c->TaskViewPort.get()},
        {"scrollView", c->scrollView.get()},
        {"emailPrefab", c->emailPrefab.get()},
        {"emailScreen", c->emailScreen.get()},
        {"emailpanel", c->emailpanel.get()},
        {"openedEmailPanel", c->openedEmailPanel.get()},
        {"MainMenu", c->MainMenu.get()},
        {"pauseScreenPanel", c->pauseScreenPanel.get()},
        {"settingsPanel", c->settingsPanel.get()},
        {"tabScreeenPanel", c->tabScreeenPanel.get()},
        {"ExitConfoPanel", c->ExitConfoPanel.get()},
        {"BackgroundOverlay", c->BackgroundOverlay.get()},
        {"LoadingScreen", c->LoadingScreen.get()},
        {"instructionPanel", c->instructionPanel.get()},
        {"joyStickPanel", c->joyStickPanel.get()},
        {"toolsPanel", c->toolsPanel.get()},
        {"touchFieldPanel", c->touchFieldPanel.get()},
        {"exitButton", c->exitButton.get()},
        {"tabButton", c->tabButton.get()},
        {"roomName", c->roomName.get()},
        {"MusicAudio", c->MusicAudio.get()},
        {"TrashAudio", c->TrashAudio.get()},
        {"OpenDoorAudio", c->OpenDoorAudio.get()},
        {"CloseDoorAudio", c->CloseDoorAudio.get()},
        {"tutorialPanel", c->tutorialPanel.get()},
        {"skip_Tutorial", c->skip_Tutorial.get()},
        {"taskPointer", c->taskPointer.get()},
        {"ratePanel", c->ratePanel.get()},
    };
    // An expectation rather than an assertion, so one run lists all the unresolved fields and not
    // just the first.
    for (const Field& f : fields) EXPECT_NE(f.target, nullptr) << f.name;
    // The size is fixed as well as the entries: with too few elements the loop alone would pass,
    // and with none it would check nothing.
    ASSERT_EQ(c->topPanel.size(), 3u);
    for (auto& t : c->topPanel) EXPECT_NE(t.get(), nullptr) << "topPanel";
    ASSERT_EQ(c->houses.size(), 4u) << "the own house and three job houses";
    for (auto& h : c->houses) EXPECT_NE(h.get(), nullptr) << "houses";
    EXPECT_GT(c->RayCastingDistance, 1.5f);
    EXPECT_GT(c->bucketPrice, 0);
}

// The four lists are parallel: index i in each of them together describes one email. A list that
// is longer or shorter than the names would pair a sender with the wrong text or with none.
TEST_F(GameScene, SenderTablesAreCompleteAndSafeToStore) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    // The names set the expected length. A mismatch in the others is reported but does not stop
    // the test, which is why the loop below also bounds i by each list's own size.
    std::size_t n = c->senderNames.size();
    EXPECT_GE(n, 8u);
    EXPECT_EQ(c->subjects.size(), n);
    EXPECT_EQ(c->body.size(), n);
    EXPECT_EQ(c->senderSprites.size(), n);
    bool brokenBody = false;
    for (std::size_t i = 0;
         i < n && i < c->subjects.size() && i < c->body.size() && i < c->senderSprites.size(); ++i) {
        // Adds the sender's name to a failure inside this pass, since an index alone would not
        // tell which email is wrong.
        SCOPED_TRACE(c->senderNames[i]);
        // Checks the three texts of one row alike. A subject such as "Paint 1/2 of the wall"
        // fails, because its slash would be taken for the end of the field once the email is
        // saved.
        for (const std::string* s : {&c->senderNames[i], &c->subjects[i], &c->body[i]}) {
            EXPECT_FALSE(s->empty());
            EXPECT_EQ(s->find('/'), std::string::npos) << *s << ": '/' separates the saved email fields";
        }
        // Looks up the picture by path with .png as the only extension offered, so a sprite that
        // exists only in another format counts as missing.
        EXPECT_TRUE(th::Resources::findQuiet(c->senderSprites[i].path(), {".png"}).has_value())
            << c->senderSprites[i].path();
        // Gathers over all rows; one body with a line break is enough.
        brokenBody |= c->body[i].find('\n') != std::string::npos;
    }
    EXPECT_TRUE(brokenBody) << "some body has a line break, so the one-line preview has something to replace";
}

// Inserting or moving a child in the scene shifts the index of its siblings, and the game would
// then address another node without an error. Each index is therefore checked together with the
// component expected there. The panels are used directly, on the understanding that the
// controller's references resolve, which EverySceneFieldOfTheControllerResolves checks.
TEST_F(GameScene, ChildLayoutsTheGameAddressesByIndex) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    // Finds a text on the node or below it, so a label may sit deeper than the indexed child. A
    // null node gives null, which turns a missing child into a failed expectation instead of a
    // crash.
    auto text = [](Node* n) { return n ? n->getComponentInChildren<th::Text>(true) : nullptr; };

    EXPECT_GE(c->MainMenu->childCount(), 6u) << "main menu children 0..5";
    Node* bar = c->LoadingScreen->child(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->getComponent<th::Scrollbar>(), nullptr) << "loading bar";
    EXPECT_NE(text(bar), nullptr) << "percent label";

    // The indices count from this first child of the scroll view, not from the scroll view: 0 is
    // the fill and 3 the marker.
    Node* progress = c->scrollView->child(0);
    ASSERT_NE(progress, nullptr);
    // The conditional folds two faults into one check: a missing child and a child without the
    // component both end as null.
    EXPECT_NE(at(progress, {0}) ? at(progress, {0})->getComponent<th::UiImage>() : nullptr, nullptr)
        << "fill image";
    EXPECT_NE(at(progress, {3}), nullptr) << "all-done marker";

    Node* emailButton = c->tabScreeenPanel->child(1);
    ASSERT_NE(emailButton, nullptr);
    EXPECT_NE(emailButton->getComponent<th::Button>(), nullptr);
    EXPECT_NE(emailButton->child(0), nullptr) << "new-email badge";
    EXPECT_NE(text(c->emailpanel->child(3)), nullptr) << "no-further-offers note";
    EXPECT_NE(at(c->tabButton.get(), {1}), nullptr) << "tab button marker";

    // These three positions are reserved for the toggles; further controls have to come after
    // them, as PlayerSettingsControlsFollowTheThreeToggles checks.
    for (std::size_t i = 0; i < 3; ++i) {
        Node* child = c->settingsPanel->child(i);
        EXPECT_NE(child ? child->getComponent<th::Toggle>() : nullptr, nullptr) << "settings toggle " << i;
    }
    // Hints are counted from 1, so child 0 is not one of them.
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_NE(c->skip_Tutorial->child(i), nullptr) << "tutorial hint " << i;

    // Two levels below the panel. The count is exact, so a decoration added beside the five stars
    // fails here.
    Node* stars = at(c->ratePanel.get(), {0, 0});
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->childCount(), 5u);

    // The template of a list entry: child 0 holds the picture one level deeper, 1 to 3 are texts,
    // and 4 is the button with its label.
    Node* item = c->emailPrefab.get();
    // Asserted first because the lines below call methods on children 1 to 4 without testing for
    // null.
    ASSERT_GE(item->childCount(), 5u);
    EXPECT_NE(at(item, {0, 0}) ? at(item, {0, 0})->getComponent<th::UiImage>() : nullptr, nullptr)
        << "sender picture";
    for (std::size_t i = 1; i <= 3; ++i)
        EXPECT_NE(item->child(i)->getComponent<th::Text>(), nullptr) << "item text " << i;
    EXPECT_NE(item->child(4)->getComponent<th::Button>(), nullptr);
    EXPECT_NE(text(item->child(4)), nullptr) << "open button label";

    // A task row has exactly two texts, the title at 0 and the count at 1; ListTextsFitTheirPlaces
    // measures them by these indices.
    Node* row = c->prefabText.get();
    ASSERT_EQ(row->childCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_NE(row->child(i)->getComponent<th::Text>(), nullptr);

    // The path runs from the panel to its child 0, then to that node's child 3, the card, whose
    // child 0 is a text and child 2 the start control.
    Node* intro = c->tutorialPanel->child(0);
    ASSERT_NE(intro, nullptr);
    EXPECT_NE(intro->getComponent<th::UiImage>(), nullptr);
    Node* card = intro->child(3);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(at(card, {0}) ? card->child(0)->getComponent<th::Text>() : nullptr, nullptr);
    ASSERT_NE(card->child(2), nullptr);
    // The control must exist at zero scale at this moment, not merely be inactive.
    EXPECT_EQ(card->child(2)->localScale(), th::Vec3(0.0f)) << "the intro reveals its start control";
    // An exact comparison is fine here, since -150 has an exact float value.
    EXPECT_EQ(c->TaskCompleteNotify->position().y, -150.0f) << "the completion notice parks below the screen";
    EXPECT_NE(at(c->roomName.get(), {0}) ? c->roomName->child(0)->getComponent<th::Text>() : nullptr,
              nullptr);
    // The tool menu's child 1 is the hand button the end of the tutorial shows.
    EXPECT_EQ(c->toolsPanel->child(1), c->hand_btn.get());
}

// Compares two states of the same tiles: the names in the scene file on disk, and the names in the
// running world, where the start code has already replaced them.
TEST_F(GameScene, SixPromotionTilesNamedWithNegativeIntegersAndFilledAtStart) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    Node* promos = c->MainMenu->child(3);  // the widget the banner-aware layout moves
    ASSERT_NE(promos, nullptr);
    // The scene names the tiles with negative integers (no promo number); at start each tile has been
    // given an app of the display order, so their names are now the first six promo numbers.
    std::string file;
    {
        // The running world can no longer show the original names, so the file is read as plain
        // text.
        std::ifstream in(std::string(TH_CONTENT_DIR) + "/scenes/SampleScene.json");
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A text search, so it depends on the file's spacing: one blank after the colon. The closing
    // quote in the pattern keeps "-1" from matching a name such as "-10".
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(file.find("\"name\": \"-" + std::to_string(i) + "\""), std::string::npos) << i;
    ASSERT_EQ(promos->childCount(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(promos->child(i)->name(), std::to_string(i));
}

// What a player sees on the main menu: the menu, and none of the game's HUD or panels.
TEST_F(GameScene, OnlyTheMainMenuIsShownAtStart) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->MainMenu->shown());
    EXPECT_TRUE(c->MusicAudio->enabled());
    // Each panel is checked on its own and reported by its path. A panel that should start hidden
    // is covered only if it is listed here.
    for (Node* hidden : {c->pauseScreenPanel.get(),
                         c->settingsPanel.get(),
                         c->tabScreeenPanel.get(),
                         c->ExitConfoPanel.get(),
                         c->emailpanel.get(),
                         c->openedEmailPanel.get(),
                         c->BackgroundOverlay.get(),
                         c->LoadingScreen.get(),
                         c->instructionPanel.get(),
                         c->joyStickPanel.get(),
                         c->toolsPanel.get(),
                         c->touchFieldPanel.get(),
                         c->exitButton.get(),
                         c->tabButton.get(),
                         c->roomName.get(),
                         c->scrollView.get(),
                         c->actionCall_textPanel.get(),
                         c->BucketPurchaseConfirmation.get(),
                         c->paintCoinsPopup.get(),
                         c->skip_Tutorial.get(),
                         c->taskPointer.get(),
                         c->TaskViewPort.get(),
                         c->plasterBucket.get(),
                         c->emailPrefab.get(),
                         c->prefabText.get()})
        EXPECT_FALSE(hidden->shown()) << hidden->path();
    for (auto& h : c->houses) EXPECT_FALSE(h->activeSelf()) << h->path() << ": templates stay inactive";
    EXPECT_FALSE(c->tabButton->child(1)->activeSelf())
        << "the tab button's new-email marker waits for an email";
    EXPECT_EQ(c->ratePanel->localScale(), th::Vec3(0.0f)) << "hidden by scale, never deactivated";
    EXPECT_TRUE(c->ratePanel->activeSelf());
    // Exactly one tool model shown: the hands.
    EXPECT_TRUE(c->hands->activeSelf());
    EXPECT_FALSE(c->mop->activeSelf());
    EXPECT_FALSE(c->p_trowler->activeSelf());
}

// The interface draws in hierarchy order: the whole in-game HUD (the new-email pointer of the top
// panel and the carry controls included) comes before the dimming overlay, the main menu and every
// panel, so these cover it and take the touches meant for it.
TEST_F(GameScene, PanelsAndTheMainMenuDrawOverTheHud) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->topPanel.empty());
    // The walk flattens the hierarchy into a list, and a node's position in it stands for its
    // place in the drawing order. The callback returns true throughout, because stopping early
    // would leave nodes out.
    std::vector<const Node*> order;
    app_->world().forEachNode([&](Node& n) {
        order.push_back(&n);
        return true;
    });
    // Gives the position of a node in that list. A node the walk did not meet gets order.size(),
    // which is later than any node it did meet.
    auto drawn = [&](const Node* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    // Eight HUD parts against eight covers make 64 pairs. A HUD part at position 40 under a cover
    // at position 90 passes, since 40 < 90; moved to 95 it would draw on top and fail.
    for (Node* hud : {c->topPanel[0].get(), c->joyStickPanel.get(), c->toolsPanel.get(),
                      c->touchFieldPanel.get(), c->instructionPanel.get(), c->actionCall_textPanel.get(),
                      c->TaskViewPort.get(), c->pauseButton.get()})
        for (Node* cover : {c->BackgroundOverlay.get(), c->MainMenu.get(), c->pauseScreenPanel.get(),
                            c->settingsPanel.get(), c->tabScreeenPanel.get(), c->emailpanel.get(),
                            c->openedEmailPanel.get(), c->ExitConfoPanel.get()}) {
            // Has to come before the comparison, whose failure message asks both nodes for their
            // paths.
            ASSERT_TRUE(hud && cover);
            EXPECT_LT(drawn(hud), drawn(cover)) << hud->path() << " over " << cover->path();
        }
}

// Texts the game writes into the list templates fit their places: "COMPLETED" on one line of the
// email item's button, and a room's count clear of the tick the finished-row sprite draws at the
// row's right end (in its last 65 px).
TEST_F(GameScene, ListTextsFitTheirPlaces) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    constexpr float kTickRoom = 65;
    // The texts are written into the templates themselves, not into copies, so they stay there for
    // the rest of the suite.
    Node* button = c->emailPrefab->child(4);
    th::Text* label = button->child(0)->getComponent<th::Text>();
    ASSERT_NE(label, nullptr);
    label->setText("COMPLETED");
    label->setWrap(true);  // as it would break
    // The layout is read after the text and the wrap setting are in place, as both decide how many
    // lines it has.
    const th::TextLayout* laid = label->layout();
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->lineCount(), 1);
    // Measures the whole button, not the label's own box. With edges at 100 and 260 it is 160
    // wide, and the text has to stay under 144.
    const th::Rect box = th::uiRectOf(*button);
    EXPECT_LT(laid->extent.x, box.max.x - box.min.x - 16) << "with room for the button's rounded ends";

    Node* row = c->prefabText.get();
    Node* count = row->child(1);
    // For a row that ends at x = 600, the count's box has to end before 535.
    EXPECT_LT(th::uiRectOf(*count).max.x, th::uiRectOf(*row).max.x - kTickRoom);
    th::Text* title = row->child(0)->getComponent<th::Text>();
    title->setText("Kitchen - Throw Away Trash");
    th::Text* counter = count->getComponent<th::Text>();
    counter->setText("4 / 4");
    ASSERT_TRUE(title->layout() && counter->layout());
    // The title is measured from the left edge of its box and the count back from the right edge
    // of its own. A title starting at 20 with 300 of text ends at 320; a count ending at 500 with
    // 40 of text starts at 460, so the two stay apart.
    float titleEnd = th::uiRectOf(*row->child(0)).min.x + title->layout()->extent.x;
    float countStart = th::uiRectOf(*count).max.x - counter->layout()->extent.x;
    EXPECT_LT(titleEnd, countStart) << "a room's title and its count stand apart";
}

// The player's control settings sit after the three toggles and start with the scene, so a stored
// sensitivity is applied before the settings panel is ever opened.
TEST_F(GameScene, PlayerSettingsControlsFollowTheThreeToggles) {
    rayCastSript* c = controller();
    ASSERT_NE(c, nullptr);
    game::PlayerSettings* ps = nullptr;
    // The same walk as in controller(), stopping at the first node that has the component.
    app_->world().forEachNode([&](Node& n) {
        if (auto* p = n.getComponent<game::PlayerSettings>()) ps = p;
        return ps == nullptr;
    });
    ASSERT_NE(ps, nullptr);
    // The settings panel is hidden at start, so the component has to sit on a node that is shown
    // without it.
    EXPECT_TRUE(ps->node()->shown());
    // The casts to the common base let controls of different types share one list.
    for (const th::Component* control : {static_cast<const th::Component*>(ps->invertYToggle.get()),
                                         static_cast<const th::Component*>(ps->headBobToggle.get()),
                                         static_cast<const th::Component*>(ps->sensitivityLabel.get())}) {
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->node()->isSelfOrDescendantOf(c->settingsPanel.get())) << control->node()->path();
        // Together with the check above this places each control inside the panel but outside its
        // first three children, so the toggles keep their indices.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_FALSE(control->node()->isSelfOrDescendantOf(c->settingsPanel->child(i)))
                << "children 0-2 stay the toggles";
    }
}

}  // namespace
}  // namespace content_test
