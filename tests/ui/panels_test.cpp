// Panels, pause, settings and the exit confirmation.
#include <functional>

#include "tests/ui/game_fixture.h"

namespace game::test {
namespace {

// Stands in for the advert object: counts the interstitial requests it is sent.
class AdsProbe : public th::Component {
    // The test that uses this probe never calls Show_Interstitial_Ads itself. The method is
    // registered under its string name below, and the controller's resume is what raises the
    // count.
    TH_COMPONENT(AdsProbe, th::Component)
public:
    int interstitials = 0;
    void Show_Interstitial_Ads() { ++interstitials; }
};
TH_DEFINE_TYPE(AdsProbe) { t.method("Show_Interstitial_Ads", &AdsProbe::Show_Interstitial_Ads); }

// Fixture for tests that open and close panels through the controller's button methods, then read
// the scene nodes, the static is_Casting flag and the store.
class PanelsTest : public GameTest {
protected:
    // In play: the HUD up, the main menu gone.
    void startPlaying() {
        // Each call launches again, so a loop over cases begins every case from a new start. No
        // play or loading is run here, which is why the main menu is switched off by hand before
        // TutorialSkipped brings up the HUD.
        launch();
        s().mainMenu->setActive(false);
        c().TutorialSkipped();
        frame();
    }
};

// One row of the table test. The panel and the expected nodes are given as functions of the scene,
// not as pointers, because each case launches again and the nodes must be looked up after that.
struct PanelCase {
    const char* name;
    std::function<void(rayCastSript&)> open, close;
    std::function<Node*(GameScene&)> panel;
    std::function<std::vector<Node*>(GameScene&)> shownAfterClose;
};

TEST_F(PanelsTest, ClosingShowsExactlyTheObjectsOfItsCaller) {
    const PanelCase cases[] = {
        {"pause", [](rayCastSript& c) { c.pauseResumeButton(); },
         [](rayCastSript& c) { c.pauseResumeButton(); }, [](GameScene& g) { return g.pause; },
         [](GameScene& g) { return g.hud(); }},
        {"tab screen", [](rayCastSript& c) { c.tabBtn(); }, [](rayCastSript& c) { c.tabBtn(); },
         [](GameScene& g) { return g.tab; },
         [](GameScene& g) {
             // The room label is left out on purpose: the loop below checks it as well, so this
             // row demands that it stays hidden when the tab screen closes.
             return std::vector<Node*>{g.joystick,  g.tools,      g.coinCounter, g.touchField,
                                       g.tabButton, g.scrollView, g.exitButton};
         }},
        {"settings over pause",
         [](rayCastSript& c) {
             // Two panels are opened but only the settings are closed, so the pause panel must
             // come back and the HUD must not.
             c.pauseResumeButton();
             c.settingsBtn();
         },
         [](rayCastSript& c) { c.settingsBtn(); }, [](GameScene& g) { return g.settings; },
         [](GameScene& g) { return std::vector<Node*>{g.pause}; }},
        {"exit confirmation", [](rayCastSript& c) { c.Exit(); }, [](rayCastSript& c) { c.NoButton(); },
         [](GameScene& g) { return g.exitConfo; }, [](GameScene&) { return std::vector<Node*>{}; }},
    };
    for (const PanelCase& k : cases) {
        SCOPED_TRACE(k.name);
        startPlaying();
        // Looked up only after startPlaying, so that the pointer belongs to the scene of this
        // case.
        Node* panel = k.panel(s());
        k.open(c());
        EXPECT_TRUE(panel->shown());
        EXPECT_TRUE(s().overlay->shown());
        EXPECT_FALSE(rayCastSript::is_Casting);
        for (Node* n : s().hud()) EXPECT_FALSE(n->shown()) << n->name();
        EXPECT_FALSE(s().prompt->shown());
        // The panel counts as shown at once but starts at scale zero. Its pop-up has to finish
        // within the 0.15 seconds that follow.
        EXPECT_EQ(panel->localScale(), th::Vec3(0.0f));
        runFor(0.15);
        EXPECT_EQ(panel->localScale(), th::Vec3(1.0f)) << "the pop-up settles at full size";

        k.close(c());
        frame();
        std::vector<Node*> expected = k.shownAfterClose(s());
        EXPECT_FALSE(panel->shown());
        EXPECT_FALSE(s().overlay->shown());
        EXPECT_TRUE(s().prompt->shown()) << "the prompt panel follows the setting whatever closes";
        // Each node is checked both ways: listed ones must be shown and the others hidden, so a
        // close that brings back too much fails too. The exit confirmation expects an empty list,
        // which means none of these may be visible.
        for (Node* n : {s().joystick, s().tools, s().coinCounter, s().touchField, s().tabButton,
                        s().scrollView, s().exitButton, s().roomName, s().pause}) {
            bool wanted = std::find(expected.begin(), expected.end(), n) != expected.end();
            EXPECT_EQ(n->shown(), wanted) << n->name();
        }
        // Closing the pause or the tab screen brings the tools back, so casting is expected to be
        // on. After settings over pause, or the exit confirmation, the tools stay hidden and
        // casting must stay off.
        EXPECT_EQ(rayCastSript::is_Casting, s().tools->shown()) << "the view ray restarts with the tool menu";
    }
}

TEST_F(PanelsTest, EveryResumeRequestsAnInterstitial) {
    startPlaying();
    // The first call pauses and the second resumes. This pair runs before the probe exists, to
    // show that a missing advert object is logged and does not stop the resume.
    c().pauseResumeButton();
    c().pauseResumeButton();
    EXPECT_TRUE(th::Log::contains("No Ad Object Found"));
    EXPECT_TRUE(s().tools->shown()) << "the resume goes on without the advert object";

    // The probe joins the running scene after a resume has already failed to find one, so later
    // resumes must still pick it up.
    auto* ads = s().world.createNode("Ads")->addComponent<AdsProbe>();
    for (int i = 0; i < 2; ++i) {
        c().pauseResumeButton();
        // Opening the pause must not add a request, only the resume does: the count reads 0 then 1
        // in the first round, and 1 then 2 in the second.
        EXPECT_EQ(ads->interstitials, i);
        c().pauseResumeButton();
        EXPECT_EQ(ads->interstitials, i + 1);
        EXPECT_TRUE(rayCastSript::is_Casting);
    }
}

TEST_F(PanelsTest, BackKeyClosesSettingsOverTheMainMenuThenAsksToQuit) {
    launch();
    c().settingsBtn();
    frame();
    EXPECT_TRUE(s().settings->shown());
    EXPECT_TRUE(s().mainMenu->child(0)->shown());
    // Child 0 stays visible behind the settings, so the check for hidden children starts at 1.
    for (std::size_t i = 1; i < s().mainMenu->childCount(); ++i)
        EXPECT_FALSE(s().mainMenu->child(i)->shown());

    // One press may close only the topmost panel. The settings go and the whole menu returns, but
    // the exit confirmation must wait for the next press.
    escape();
    EXPECT_FALSE(s().settings->shown());
    EXPECT_FALSE(s().overlay->shown());
    for (std::size_t i = 0; i < s().mainMenu->childCount(); ++i) EXPECT_TRUE(s().mainMenu->child(i)->shown());
    EXPECT_FALSE(s().exitConfo->shown());

    escape();
    EXPECT_TRUE(s().exitConfo->shown());
    escape();
    EXPECT_FALSE(s().exitConfo->shown());
    EXPECT_TRUE(s().mainMenu->child(1)->shown());
}

TEST_F(PanelsTest, TabScreenHidesTheMarkerAndTheRoomLabelUntilThePauseCloses) {
    startPlaying();
    // The tab button is made the selected object before the call, as a press on it would do. The
    // table test skips this and does not check the marker.
    select(s().tabButton);
    c().tabBtn();
    // Reads the marker's own flag, so the result does not depend on whether the tab button is
    // hidden at that moment.
    EXPECT_FALSE(s().tabButton->child(1)->activeSelf()) << "the marker on the tab button";
    c().tabBtn();
    EXPECT_FALSE(s().roomName->shown());
    // A pause and resume bring back the whole HUD, room label included, which closing the tab
    // screen did not.
    c().pauseResumeButton();
    c().pauseResumeButton();
    EXPECT_TRUE(s().roomName->shown());
    EXPECT_FALSE(s().tabButton->child(1)->activeSelf()) << "nothing shows the marker again";
}

TEST_F(PanelsTest, SoundOffSilencesTheClickAndSoundOnPlaysIt) {
    launch();
    th::Toggle* sound = s().settingToggle(1);
    ASSERT_EQ(store.getInt("Sound"), 1) << "first start turns sound on";

    // Counted after the launch, so that only clicks caused by the toggle changes below can alter
    // the comparison.
    int before = clicksPlayed();
    sound->setIsOn(false);  // what a press on the toggle does
    // The operation flips the field, so a second run caused by the same change would leave it true
    // again.
    EXPECT_FALSE(c().Sound) << "the operation ran exactly once";
    EXPECT_EQ(store.getInt("Sound"), 0);
    EXPECT_FALSE(store.hasPendingWrites()) << "committed at once";
    EXPECT_FALSE(s().footsteps->enabled());
    EXPECT_EQ(clicksPlayed(), before);

    sound->setIsOn(true);
    EXPECT_TRUE(c().Sound);
    EXPECT_EQ(store.getInt("Sound"), 1);
    EXPECT_TRUE(s().footsteps->enabled());
    EXPECT_GT(clicksPlayed(), before);

    // Sound is on at this point, so one direct call turns it off. Moving the toggle to match must
    // not run the operation again, or the field would flip back to true.
    c().Toggle_Sound();  // called some other way: the toggle follows the field
    EXPECT_FALSE(sound->isOn());
    EXPECT_FALSE(c().Sound);
}

TEST_F(PanelsTest, PromptAndMusicTogglesRunOncePerChange) {
    launch();
    s().settingToggle(0)->setIsOn(false);
    EXPECT_FALSE(c().actionIndicator);
    EXPECT_FALSE(s().prompt->activeSelf());
    EXPECT_EQ(store.getInt("ActionIndicator"), 0);
    // Tells a stored 0 from a key that was never written.
    EXPECT_TRUE(store.hasKey("ActionIndicator"));

    s().settingToggle(2)->setIsOn(true);
    EXPECT_TRUE(c().Music);
    EXPECT_TRUE(s().music->enabled());
    EXPECT_EQ(store.getInt("Music"), 1);
    EXPECT_FALSE(store.hasPendingWrites());
    // A repeated operation would flip Music back to false, so the field staying true shows that
    // nothing ran.
    s().settingToggle(2)->setIsOn(true);  // no change, no call
    EXPECT_TRUE(c().Music);
}

// The integers are put in the store before the launch. The flags are what the toggles and the
// controller's fields must both show after it.
struct SettingsCase {
    const char* name;
    int action, sound, music;  // stored values; -1: not stored
    bool actionOn, soundOn, musicOn;
};

TEST_F(PanelsTest, StartUpSetsTogglesFromTheStoreAndFieldsFromTheToggles) {
    const SettingsCase cases[] = {
        {"first start keeps the scene's toggles", -1, -1, -1, true, true, false},
        {"stored values win", 0, 0, 1, false, false, true},
        {"only some stored", -1, 0, -1, true, false, false},
    };
    for (const SettingsCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears what the previous case stored, since a leftover key would turn a "not stored"
        // case into a stored one.
        store.deleteAll();
        for (auto [key, v] : {std::pair{"ActionIndicator", k.action}, {"Sound", k.sound}, {"Music", k.music}})
            if (v >= 0) store.setInt(key, v);
        // A separate key that must not decide the music setting: in the third case it is 1 while
        // "Music" is absent, and music is still expected to be off.
        if (k.sound >= 0) store.setInt("isMusicOn", 1);
        int clicks = clicksPlayed();
        launch();
        EXPECT_EQ(s().settingToggle(0)->isOn(), k.actionOn);
        EXPECT_EQ(s().settingToggle(1)->isOn(), k.soundOn);
        EXPECT_EQ(s().settingToggle(2)->isOn(), k.musicOn);
        EXPECT_EQ(c().actionIndicator, k.actionOn);
        EXPECT_EQ(c().Sound, k.soundOn);
        EXPECT_EQ(c().Music, k.musicOn);
        EXPECT_EQ(s().music->enabled(), k.musicOn);
        EXPECT_EQ(s().footsteps->enabled(), k.soundOn);
        EXPECT_EQ(clicksPlayed(), clicks) << "loading the settings runs no toggle operation";
        // Launching must not write these two keys by itself. "Sound" has no such check, because a
        // first start already leaves it at 1.
        EXPECT_EQ(store.hasKey("ActionIndicator"), k.action >= 0);
        EXPECT_EQ(store.hasKey("Music"), k.music >= 0);
    }
}

TEST_F(PanelsTest, SettingsSurviveARestartOfTheApp) {
    launch();
    // Both changes go against the first-start values, sound on and music off, so settings lost in
    // the restart would show up here.
    s().settingToggle(1)->setIsOn(false);
    s().settingToggle(2)->setIsOn(true);
    relaunch();
    EXPECT_FALSE(s().settingToggle(1)->isOn());
    EXPECT_FALSE(c().Sound);
    EXPECT_FALSE(s().footsteps->enabled());
    EXPECT_TRUE(c().Music);
    EXPECT_TRUE(s().music->enabled());
    int clicks = clicksPlayed();
    // With sound restored as off, a direct request for the click must play nothing.
    c().ClickSound();
    EXPECT_EQ(clicksPlayed(), clicks);
}

TEST_F(PanelsTest, YesButtonCommitsAndQuits) {
    launch();
    c().Exit();
    // Puts a fresh value in the store after the launch, so that YesButton has something to commit
    // before it quits.
    store.setInt("Amount", 30);
    c().YesButton();
    EXPECT_FALSE(store.hasPendingWrites());
    EXPECT_TRUE(th::AppServices::quitRequested());
}

}  // namespace
}  // namespace game::test
