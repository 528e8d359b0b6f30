// The rating prompt on every second play.
#include "tests/ui/game_fixture.h"

namespace game::test {
namespace {

// Drives the rating card by counting plays and advancing time, and judges it by scale: one means
// open, zero means put away. OpanRatePanel adds a play to the stored "isRated" count, and on even
// counts the panel pops in, followed by its stars. Tests that need the card open therefore call it
// twice after a launch. "Rated" is stored separately once the player agrees, and ends the prompts
// while the count goes on.
class RatingTest : public GameTest {
protected:
    // The stars sit two levels below the panel. They are returned in child order, which is also
    // the order in which they pop in.
    std::vector<Node*> stars() {
        std::vector<Node*> out;
        Node* row = s().ratePanel->child(0)->child(0);
        for (std::size_t i = 0; i < row->childCount(); ++i) out.push_back(row->child(i));
        return out;
    }
    // One play's count, then time for the panel and its stars to pop in.
    bool promptShownOnPlay() {
        c().OpanRatePanel();
        runFor(1.5);
        // A card left open from an earlier play would also read as shown, so callers must close it
        // before counting the next play.
        bool shown = s().ratePanel->localScale() == th::Vec3(1.0f);
        if (shown) {
            for (Node* star : stars()) EXPECT_EQ(star->localScale(), th::Vec3(1.0f)) << star->name();
        }
        return shown;
    }
};

TEST_F(RatingTest, ShownOnEvenPlaysUntilThePlayerAgrees) {
    launch();
    for (int play = 1; play <= 6; ++play) {
        bool shown = promptShownOnPlay();
        EXPECT_EQ(shown, play % 2 == 0) << "play " << play;
        EXPECT_EQ(store.getInt("isRated"), play);
        if (shown) {
            // Closing the card is not agreeing, so the next even play must ask again.
            c().HideRatePanel();
            runFor(0.5);
            EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f));
            for (Node* star : stars()) EXPECT_EQ(star->localScale(), th::Vec3(0.0f));
        }
    }

    EXPECT_TRUE(promptShownOnPlay() == false);  // play 7
    EXPECT_TRUE(promptShownOnPlay());           // play 8
    c().YesGoingForRate();
    EXPECT_EQ(store.getInt("Rated"), 1);
    // Stops the test here if no page was opened, since back() on an empty list is undefined.
    ASSERT_EQ(th::UrlOpener::opened().size(), 1u);
    EXPECT_EQ(th::UrlOpener::opened().back().url,
              "https://play.google.com/store/apps/details?id=com.tidyholm.game");
    runFor(0.5);
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f));
    // Plays 10 and 12 are the ones that would have prompted had the player not agreed.
    for (int play = 9; play <= 12; ++play) EXPECT_FALSE(promptShownOnPlay()) << "play " << play;
    EXPECT_EQ(store.getInt("isRated"), 12) << "the count goes on";
}

TEST_F(RatingTest, StarsPopInOneAfterAnother) {
    launch();
    c().OpanRatePanel();
    c().OpanRatePanel();
    runFor(0.55);  // the panel's tween ends and calls Stars
    std::vector<Node*> row = stars();
    // About 0.3 seconds into the star sequence, the first star is done while the last is still
    // inside its half-second wait.
    runFor(0.3);
    EXPECT_EQ(row[0]->localScale(), th::Vec3(1.0f));
    EXPECT_EQ(row[4]->localScale(), th::Vec3(0.0f)) << "the last star waits half a second";
    runFor(0.6);
    EXPECT_EQ(row[4]->localScale(), th::Vec3(1.0f));
}

TEST_F(RatingTest, LaterWhileTheStarsPopInLeavesNoStarBehind) {
    launch();
    c().OpanRatePanel();
    c().OpanRatePanel();
    runFor(0.6);  // the stars are popping in; the last one waits for its turn
    c().HideRatePanel();
    // Long enough for the last star's wait to run out, so a pop-in that was not cancelled would
    // leave that star visible.
    runFor(1.0);
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f));
    for (Node* star : stars()) EXPECT_EQ(star->localScale(), th::Vec3(0.0f)) << star->name();
}

TEST_F(RatingTest, APanelPutsTheCardAwayUntilPlayResumes) {
    launch();
    c().OpanRatePanel();
    c().OpanRatePanel();
    c().TutorialSkipped();
    // The panel's own tween takes about half a second, so the pause lands while the card is still
    // growing.
    runFor(0.3);
    c().pauseResumeButton();
    EXPECT_TRUE(s().pause->shown());
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f)) << "never over another panel";
    // Gives any leftover panel or star tween time to bring the card back behind the pause.
    runFor(1.5);
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f));
    for (Node* star : stars()) EXPECT_EQ(star->localScale(), th::Vec3(0.0f)) << star->name();

    // No play is counted here: the resume alone has to reopen the interrupted card.
    c().pauseResumeButton();
    runFor(1.5);
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(1.0f)) << "back once play resumes";
    for (Node* star : stars()) EXPECT_EQ(star->localScale(), th::Vec3(1.0f)) << star->name();
    c().HideRatePanel();
    runFor(0.5);
    c().pauseResumeButton();
    c().pauseResumeButton();
    runFor(1.5);
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(0.0f)) << "answered: not owed again";
}

TEST_F(RatingTest, EveryPlayCountsAndThePanelOpensDuringLoading) {
    launch();
    c().play();
    EXPECT_EQ(store.getInt("isRated"), 1);
    // The first play is odd and shows nothing. Going back to the menu and playing again makes the
    // count even, so the card opens over the loading screen.
    finishLoading();
    c().mainMenuButton();
    c().play();
    runFor(0.6);
    EXPECT_TRUE(s().loading->shown());
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(1.0f));
    finishLoading();
    EXPECT_EQ(s().ratePanel->localScale(), th::Vec3(1.0f)) << "it stays until the player answers";
}

}  // namespace
}  // namespace game::test
