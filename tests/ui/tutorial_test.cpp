// The intro, the three tutorial steps, the HUD that ends them and the gesture hand.
#include "tests/ui/game_fixture.h"
#include "ui/tutorial_anim.h"

namespace game::test {
namespace {

// Takes the controller from the main menu through the intro, the loading and the three overlay
// steps to a complete HUD. Tutorial either starts the intro or, when the tutorial is stored as
// skipped or already done, goes straight to loading. From the intro, play starts the loading, and
// the step reports then move the overlay on. The task list button ends the tutorial from any step,
// and expectHudComplete is the shared check of the state it must leave.
class TutorialTest : public GameTest {
protected:
    // Describes one end state for every way out of the tutorial, whether it was skipped by a
    // stored choice or ended at some step.
    void expectHudComplete() {
        for (Node* n : s().hud()) EXPECT_TRUE(n->shown()) << n->name();
        // The prompt follows the player's setting, so it is compared with the field and not simply
        // expected to be visible.
        EXPECT_EQ(s().prompt->shown(), c().actionIndicator);
        EXPECT_FALSE(s().skipTutorial->shown()) << "no tutorial overlay";
        EXPECT_TRUE(c().isTutorialCompleted);
        EXPECT_TRUE(rayCastSript::is_Casting);
        // The tool in hand, and the tool menu showing only its first button.
        EXPECT_FALSE(c().node()->child(0)->activeSelf());
        EXPECT_FALSE(c().node()->child(1)->activeSelf());
        EXPECT_TRUE(c().node()->child(2)->activeSelf());
        for (std::size_t i = 0; i < s().tools->childCount(); ++i)
            EXPECT_EQ(s().tools->child(i)->activeSelf(), i == 1);
        EXPECT_FALSE(s().bucketConfirm->activeSelf());
        EXPECT_FALSE(s().taskPointer->activeSelf());
    }
    // Loads the own house with the tutorial still to do, as the intro's control does.
    void playWithTutorial() {
        // Needs a store without a skip choice: with "Tutorial" stored as 1, the Tutorial call
        // would start loading by itself.
        launch();
        c().Tutorial();
        c().play();
        finishLoading();
    }
};

TEST_F(TutorialTest, StoredSkipGoesStraightToLoadingWithACompleteHud) {
    // Stored before the launch, as a choice from an earlier session would be. No play call
    // follows, because Tutorial itself has to start the loading.
    store.setInt("Tutorial", 1);
    launch();
    c().Tutorial();
    EXPECT_FALSE(c().isTutorialLoaded) << "no intro";
    EXPECT_TRUE(s().loading->shown());
    EXPECT_FALSE(s().mainMenu->shown());
    EXPECT_FALSE(s().tutorialPanel->shown());
    finishLoading();
    EXPECT_FALSE(s().loading->shown());
    // The rest makes sense only with a house loaded, so the test stops here without one.
    ASSERT_TRUE(c().currHouse);
    expectHudComplete();
    EXPECT_EQ(firstText(s().roomName)->text(), "Drawing Room");
}

TEST_F(TutorialTest, FirstLaunchRunsTheIntroThenLookWalkAndTaskListSteps) {
    launch();
    Node* card = s().tutorialPanel->child(0);
    auto* image = card->getComponent<th::UiImage>();
    c().Tutorial();
    EXPECT_TRUE(c().isTutorialLoaded);
    EXPECT_TRUE(image->raycastTarget()) << "the intro takes the touches";
    // The card takes touches while still fully transparent, which keeps them from the menu that
    // remains visible under it.
    EXPECT_FLOAT_EQ(image->color().a, 0);
    EXPECT_TRUE(s().mainMenu->shown()) << "the intro plays over the menu";
    runFor(0.5);
    // Half a second in, the fade should be about midway. The wide range checks that it is gradual
    // without tying the test to an exact curve.
    EXPECT_GT(image->color().a, 0.3f);
    EXPECT_LT(image->color().a, 0.7f);
    runFor(4);
    EXPECT_GT(image->color().a, 0.95f);
    // Children 1 and 3 must come to rest exactly where children 0 and 2 stand.
    EXPECT_EQ(card->child(1)->position(), card->child(0)->position());
    EXPECT_EQ(card->child(3)->position(), card->child(2)->position());
    EXPECT_GT(firstText(card->child(3)->child(0))->color().a, 0.95f);
    EXPECT_EQ(card->child(3)->child(2)->localScale(), th::Vec3(1.0f))
        << "the control that starts play is revealed";

    c().play();
    EXPECT_FALSE(s().tutorialPanel->shown());
    finishLoading();
    Node* overlay = s().skipTutorial;
    EXPECT_TRUE(overlay->shown());
    // Children 1, 2 and 3 of the overlay belong to the three steps in order, and each completion
    // hides one and shows the next.
    EXPECT_TRUE(overlay->child(1)->shown());
    EXPECT_TRUE(s().touchField->shown());
    // The first step offers only the touch field; the joystick has to wait for the second.
    EXPECT_FALSE(s().joystick->shown());

    c().FirstTutorialCompleted();
    EXPECT_FALSE(overlay->child(1)->shown());
    EXPECT_TRUE(overlay->child(2)->shown());
    EXPECT_TRUE(s().joystick->shown());

    c().SecondTutorialCompleted();
    EXPECT_FALSE(s().joystick->shown()) << "hidden again until the task list button";
    EXPECT_FALSE(overlay->child(2)->shown());
    EXPECT_TRUE(overlay->child(3)->shown());
    EXPECT_TRUE(s().scrollView->shown());
    EXPECT_TRUE(s().taskPointer->shown());
    float y0 = s().taskPointer->position().y;
    runFor(0.5);
    EXPECT_LT(s().taskPointer->position().y, y0 - 3) << "the pointer bobs towards the task list button";
    // Completing the first step is what showed the joystick earlier, so the joystick staying
    // hidden proves that the late report was ignored.
    c().FirstTutorialCompleted();  // late reports of earlier steps change nothing
    EXPECT_FALSE(s().joystick->shown());

    // One press does two things during the tutorial: it opens the task list and completes the HUD.
    c().btn_taskList();
    EXPECT_TRUE(s().taskView->shown());
    expectHudComplete();
    EXPECT_FALSE(s().taskPointer->getComponent<th::UiImage>()->enabled());

    c().mainMenuButton();
    // Nothing in this test asks for the skip to be stored. The tutorial finished above is enough
    // for Tutorial to go straight to loading.
    c().Tutorial();
    EXPECT_TRUE(s().loading->shown()) << "a second play in the same scene skips the intro and the tutorial";
    finishLoading();
    EXPECT_FALSE(s().skipTutorial->shown());
}

TEST_F(TutorialTest, TaskListButtonEndsTheTutorialAtAnyStep) {
    // Covers 0, 1 and 2 completed steps, so the button is pressed during the first, the second and
    // the third step in turn.
    for (int stepsDone = 0; stepsDone < 3; ++stepsDone) {
        SCOPED_TRACE(stepsDone);
        playWithTutorial();
        if (stepsDone > 0) c().FirstTutorialCompleted();
        if (stepsDone > 1) c().SecondTutorialCompleted();
        c().btn_taskList();
        expectHudComplete();
    }
    // Once over, the button only flips the task list.
    s().joystick->setActive(false);
    c().btn_taskList();
    EXPECT_FALSE(s().taskView->shown());
    EXPECT_FALSE(s().joystick->shown());
}

TEST_F(TutorialTest, RoomLabelFollowsTheHouseName) {
    // "House 12" begins with "House 1" but must not get its room, so names have to match as a
    // whole. A name without a room of its own falls back to "Drawing Room".
    const std::pair<const char*, const char*> cases[] = {{"My House", "Drawing Room"},
                                                         {"House 1", "Jrs Bedroom"},
                                                         {"House 2", "Bedroom 2"},
                                                         {"House 12", "Drawing Room"}};
    launch();
    for (auto [house, room] : cases) {
        // Hidden before each case, so that TutorialSkipped has to show the label as well as set
        // its text.
        s().roomName->setActive(false);
        c().HouseName = house;
        c().TutorialSkipped();
        EXPECT_EQ(firstText(s().roomName)->text(), room) << house;
        EXPECT_TRUE(s().roomName->shown());
    }
}

TEST_F(TutorialTest, DontShowAgainFlipsTheCheckMarkAndTheStoredChoice) {
    launch();
    // Builds the control by hand: the caption is made before the box, and the tick sits inside the
    // box, switched off at first. Keep this order and nesting, as DontShowAgain has to find the
    // tick from the control.
    Node* box = s().button("DontShow", s().tutorialPanel);
    s().make("Caption", box);
    Node* tick = s().make("Tick", s().make("Box", box), false);
    // DontShowAgain takes no argument, so the control it acts on is given through the selection.
    select(box);
    c().DontShowAgain();
    EXPECT_TRUE(tick->activeSelf());
    EXPECT_EQ(store.getInt("Tutorial"), 1);
    c().DontShowAgain();
    EXPECT_FALSE(tick->activeSelf());
    EXPECT_EQ(store.getInt("Tutorial"), 0);
    // Unticking stores a 0 and does not remove the key.
    EXPECT_TRUE(store.hasKey("Tutorial"));
}

TEST_F(TutorialTest, TutorialsAndTaskViewTutorialSwitchTheOverlay) {
    playWithTutorial();
    c().TutorialSkipped();
    c().Tutorials();
    EXPECT_TRUE(s().skipTutorial->shown());
    // Switched on by hand, so that TaskViewTutorial has something to turn off.
    s().skipTutorial->child(3)->setActive(true);
    c().TaskViewTutorial();
    EXPECT_FALSE(s().skipTutorial->child(3)->activeSelf());
}

TEST_F(TutorialTest, GestureHandCyclesItsSpritesAndStartsOverWhenEnabledAgain) {
    launch();
    auto makeHand = [&](std::vector<std::string> sprites) {
        // The node is made inactive and activated only once the sprite list is filled, so the
        // animation does not start with an empty list.
        Node* n = s().make("Hand", s().tutorialPanel, false);
        auto* image = n->addComponent<th::UiImage>();
        image->setSprite(std::string("Tutorial/Placeholder"));
        auto* anim = n->addComponent<TutorialAnim>();
        for (auto& p : sprites) anim->gestureSprites.emplace_back(p);
        n->setActive(true);
        return image;
    };
    auto* hand = makeHand({"Gesture/0", "Gesture/1", "Gesture/2"});
    auto sprite = [](th::UiImage* i) { return i->sprite().path(); };
    // The first sprite replaces the placeholder on activation, before any time has passed.
    EXPECT_EQ(sprite(hand), "Gesture/0");
    const char* expected[] = {"Gesture/1", "Gesture/2", "Gesture/0", "Gesture/1"};
    // Shifts the samples to 0.3, 0.5, 0.7 and 0.9 seconds, midway between changes that come every
    // 0.2 seconds, so small timing differences cannot pick the wrong sprite.
    runFor(0.1);
    for (const char* want : expected) {
        runFor(0.2);
        EXPECT_EQ(sprite(hand), want);
    }
    hand->node()->getComponent<TutorialAnim>()->setEnabled(false);
    runFor(0.5);
    EXPECT_EQ(sprite(hand), "Gesture/1") << "disabled: the cycling stops";
    hand->node()->getComponent<TutorialAnim>()->setEnabled(true);
    // The cycle stood at "Gesture/1", so going on from there would give "Gesture/2". Enabling must
    // start again from the first sprite.
    EXPECT_EQ(sprite(hand), "Gesture/0");

    // Edge cases of the list: a single sprite stays as it is, and an empty list leaves the image's
    // own sprite alone.
    auto* single = makeHand({"Gesture/only"});
    auto* none = makeHand({});
    runFor(1);
    EXPECT_EQ(sprite(single), "Gesture/only");
    EXPECT_EQ(sprite(none), "Tutorial/Placeholder");
}

}  // namespace
}  // namespace game::test
