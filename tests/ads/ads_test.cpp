/*
 * Runs the advert components against a simulated network and checks request times, banner
 * visibility, the choice of full-screen advert, reward events, separation between worlds and scene
 * reloads. Most tests set fill rates or delays on an AdWorld, add the creator and step one frame,
 * since wrapper() and scheduler() find nothing until the advert object is made. They then advance
 * in frames of 1/60 s, the network updating ahead of the world, and inspect the wrapper, the
 * scheduler's static flags or the log.
 */
#include <algorithm>
#include <vector>

#include "ads/ads_testing.h"
#include "ads_fixture.h"
#include "game/ads_calling.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/scene_files.h"
#include "platform/store/store.h"

namespace game::test {
namespace {

using th::Log;

class AdsTest : public ::testing::Test {
protected:
    // The log is shared by the whole process, so lines left by an earlier test could satisfy a
    // Log::contains here.
    void SetUp() override { Log::clear(); }
};

// Index of the first log line that reads exactly text, or -1.
long logIndex(const std::string& text) {
    const auto& lines = Log::lines();
    auto it = std::find_if(lines.begin(), lines.end(), [&](const th::LogLine& l) { return l.text == text; });
    return it == lines.end() ? -1 : long(it - lines.begin());
}

TEST_F(AdsTest, ScheduleRequestsAtOnceBannerAtHalfASecondAndShowsItAtOneSecondLoadedOrNot) {
    for (double fill : {1.0, 0.0}) {
        SCOPED_TRACE(fill == 1 ? "banner fills" : "banner does not fill");
        // SetUp runs once for both passes, so the second pass has to drop the first one's lines
        // itself.
        Log::clear();
        AdWorld w(fills(fill, 1, 1));
        w.addCreator();
        w.step();  // the advert object is made and starts; 30 frames later is 0.5 s later
        auto* g = w.wrapper();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->interstitial);
        // Both full-screen kinds are already loading after the first frame, while the banner has
        // not been requested.
        EXPECT_TRUE(g->interstitial->isLoading());
        ASSERT_NE(g->rewardBasedVideo, nullptr);
        EXPECT_TRUE(g->rewardBasedVideo->isLoading());
        EXPECT_FALSE(g->bannerView1);

        // 29 frames and then one more make 30, or 0.5 s; checking on both sides of the last frame
        // pins the request to it.
        w.step(29);
        EXPECT_FALSE(g->bannerView1);
        w.step();
        ASSERT_TRUE(g->bannerView1);
        EXPECT_EQ(g->bannerView1->unitId(), "tidyholm-test/banner");
        EXPECT_EQ(g->bannerView1->size(), th::AdSize::banner());
        EXPECT_EQ(g->bannerView1->position(), th::AdPosition::Top);

        // Another 29 + 1 frames reach 60, or 1 s. Banner_Shown turns true in both passes, so it
        // records that a show was asked for and not that a banner is on screen.
        w.step(29);
        EXPECT_FALSE(Ads_Script::Banner_Shown);
        w.step();
        EXPECT_TRUE(Ads_Script::Banner_Shown);

        // Drawn as a strip along the top of the screen exactly when the network shows it.
        th::Node* strip = w.world.findNode("Banner");
        if (fill == 1) {
            ASSERT_NE(strip, nullptr);
            // The screen is 720 high, so the strip's position lies 30 below the top edge, at y
            // 690.
            EXPECT_FLOAT_EQ(strip->position().y, 720 - 30);
            EXPECT_TRUE(Log::contains("HandleAdLoaded event received."));
            EXPECT_TRUE(Log::contains("HandleAdOpened event received"));
        } else {
            EXPECT_EQ(strip, nullptr);
            EXPECT_TRUE(Log::contains("HandleFailedToReceiveAd event received with message: No fill"));
        }
    }
}

TEST_F(AdsTest, BannerTwoIsHiddenTheMomentItLoadsUntilShown) {
    AdWorld w;
    w.addCreator();
    w.step();
    w.scheduler()->RequestBanner2();
    // 30 frames are 0.5 s, comfortably past the load.
    w.step(30);  // loaded after 0.3 s
    auto* g = w.wrapper();
    ASSERT_TRUE(g->bannerView2 && g->bannerView2->isLoaded());
    EXPECT_FALSE(g->bannerView2->isVisible());
    w.scheduler()->ShowBanner2();
    EXPECT_TRUE(g->bannerView2->isVisible());
    EXPECT_FALSE(Ads_Script::DontShowOnLoad2);
}

TEST_F(AdsTest, HidingBannerOneBeforeItLoadsKeepsItHiddenUntilALaterShow) {
    th::AdSettings slow;
    slow.banner.loadDelay = 2.0;  // requested at 0.5 s, shown at 1 s, loaded at 2.5 s
    AdWorld w(slow);
    w.addCreator();
    w.step();
    // Taken after the first step, so the times below count from the start of the advert object.
    const double t0 = w.now();
    // 1.2 s falls between the show at 1 s and the load at 2.5 s, so the hide has to override a
    // show that was already asked for.
    w.runUntil(t0 + 1.2);
    auto* g = w.wrapper();
    ASSERT_TRUE(g->bannerView1);
    w.scheduler()->HideBanner1();
    EXPECT_TRUE(Ads_Script::DontShowOnLoad1);
    // 0.1 s past the load: the banner has arrived, and the earlier hide must still hold.
    w.runUntil(t0 + 2.6);
    ASSERT_TRUE(g->bannerView1->isLoaded());
    EXPECT_FALSE(g->bannerView1->isVisible());
    EXPECT_TRUE(Ads_Script::Banner_Shown);  // hiding does not clear it
    w.scheduler()->ShowBanner1();
    w.step();
    EXPECT_TRUE(g->bannerView1->isVisible());
    EXPECT_NE(w.world.findNode("Banner"), nullptr);
}

TEST_F(AdsTest, ASecondBannerRequestHidesTheFirstViewAndLoadsANewOneOfTheSameUnit) {
    AdWorld w;
    w.addCreator();
    w.step();
    // By 1.5 s the banner has been requested (0.5 s), loaded (0.3 s later) and shown (1 s).
    w.runUntil(w.now() + 1.5);
    auto* g = w.wrapper();
    // Keeps hold of the first view, because the request below puts a new one in g->bannerView1.
    auto first = g->bannerView1;
    ASSERT_TRUE(first && first->isVisible());
    g->RequestBanner1();
    EXPECT_FALSE(first->isVisible());
    ASSERT_NE(g->bannerView1, first);
    EXPECT_EQ(g->bannerView1->unitId(), first->unitId());
    EXPECT_TRUE(g->bannerView1->isLoading());
}

TEST_F(AdsTest, ShowFullScreenAdPrefersTheInterstitialAndFallsBackToTheVideo) {
    struct Case {
        double interstitialFill, videoFill;
        bool opens;
        th::AdKind kind;
    };
    // With both filled the interstitial wins; with only the video filled the video opens; with
    // neither nothing opens, and that case's kind is never compared.
    for (const Case& c :
         {Case{1, 1, true, th::AdKind::Interstitial}, Case{0, 1, true, th::AdKind::RewardedVideo},
          Case{0, 0, false, th::AdKind::Interstitial}}) {
        SCOPED_TRACE(testing::Message() << "fills " << c.interstitialFill << " " << c.videoFill);
        AdWorld w(fills(1, c.interstitialFill, c.videoFill));
        w.addCreator();
        w.step();
        w.runUntil(w.now() + 1.0);
        w.scheduler()->ShowFullScreenAd();
        w.step();
        const auto shown = w.network.fullScreen();
        EXPECT_EQ(shown.open, c.opens);
        if (c.opens) {
            EXPECT_EQ(shown.kind, c.kind);
        }
        // The advert's node is there even when nothing opened, so the test asks whether it is
        // shown and not whether it exists.
        EXPECT_EQ(w.wrapper()->node()->findChild("Advert Canvas")->findChild("Full Screen Advert")->shown(),
                  c.opens);
    }
}

TEST_F(AdsTest, AClosedInterstitialIsRequestedAgainInTheNextFrame) {
    AdWorld w;
    w.addCreator();
    w.step();
    w.runUntil(w.now() + 0.6);
    auto* g = w.wrapper();
    ASSERT_TRUE(g->isInterReady());
    // Kept for comparison after the close, when g->interstitial must be a different object.
    auto shownAd = g->interstitial;
    w.scheduler()->Show_Interstitial_Ads();
    w.step();
    EXPECT_TRUE(Log::contains("HandleInterstitialOpened event received"));
    // The single step after this has to deliver the closed event, let the scheduler clear its flag
    // and start the new request.
    w.network.closeFullScreen();
    w.step();
    EXPECT_TRUE(Log::contains("HandleInterstitialClosed event received"));
    EXPECT_FALSE(Ads_Script::Interstitial_Shown);  // consumed by the scheduler in the same frame
    ASSERT_NE(g->interstitial, shownAd);
    EXPECT_TRUE(g->interstitial->isLoading());
    EXPECT_EQ(g->interstitial->unitId(), "tidyholm-test/interstitial");
}

TEST_F(AdsTest, AWatchedRewardedVideoReportsTrueThenFalseAndLeavesTheCoinsAlone) {
    th::AdSettings s;
    // A countdown of 1 s matches the "Reward in 1 s" label and the one-second run below.
    s.rewardCountdown = 1.0;
    AdWorld w(s);
    w.addCreator();
    w.step();
    w.runUntil(w.now() + 1.1);  // the banner shows too
    auto* g = w.wrapper();
    ASSERT_TRUE(g->checkIsVideoLoaded());
    std::vector<bool> outcomes;
    // VideoDone is static and outlives this test, while the lambda refers to the local outcomes,
    // hence the unsubscribe further down.
    const auto id =
        GoogleMobileAdsDemoScript::VideoDone.subscribe([&](bool status) { outcomes.push_back(status); });

    w.scheduler()->Show_Video_Ads();
    w.step();
    th::Node* ad = w.wrapper()->node()->findChild("Advert Canvas")->findChild("Full Screen Advert");
    ASSERT_TRUE(ad && ad->shown());
    ASSERT_NE(w.world.findNode("Banner"), nullptr);
    // The point (640, 700) lies near the top edge, where the banner strip is drawn, so the hit
    // shows which of the two is in front.
    EXPECT_TRUE(w.ui.raycast({640, 700})->isSelfOrDescendantOf(ad)) << "the advert covers the banner";
    EXPECT_EQ(textOf(ad->findChild("Title")), "Test rewarded video");
    EXPECT_EQ(textOf(ad->findChild("Countdown")), "Reward in 1 s");
    // The countdown runs out with the advert still open, so true arrives on its own; false follows
    // only after the close.
    w.runUntil(w.now() + 1.0);
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(textOf(ad->findChild("Countdown")), "Reward earned");

    ad->findChild("Close")->getComponent<th::Button>()->click();
    w.step();
    GoogleMobileAdsDemoScript::VideoDone.unsubscribe(id);
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ad->shown());
    // A missing "Amount" key shows that no balance was written, although the event names 10 coins.
    EXPECT_FALSE(w.store.hasKey("Amount"));
    EXPECT_FALSE(Ads_Script::Reward_Video_Shown);
    EXPECT_TRUE(g->rewardBasedVideo->isLoading());  // the next video is on its way

    // The index is checked against 0 first because a missing line gives -1, which any line found
    // would exceed, letting the order check pass for nothing.
    const long rewarded = logIndex("HandleRewardBasedVideoRewarded event received for 10 coins");
    ASSERT_GE(rewarded, 0);
    EXPECT_GT(logIndex("Rewarded.."), rewarded);
    for (const char* line :
         {"HandleRewardBasedVideoLoaded event received.", "HandleRewardBasedVideoOpened event received",
          "HandleRewardBasedVideoStarted event received", "HandleRewardBasedVideoClosed event received"})
        EXPECT_TRUE(Log::contains(line)) << line;
}

TEST_F(AdsTest, AdvertCallsReachTheObjectNamedAdsOrSayItIsMissing) {
    AdWorld w(fills(1, 0, 1));
    // The caller is made before the creator, so its first call meets a world without an advert
    // object.
    auto* caller = w.world.createNode("Controller")->addComponent<AdsCalling>();
    w.step();
    caller->GoogleInterstitialAds();
    EXPECT_TRUE(Log::contains("No Ad Object Found"));

    w.addCreator();
    w.step();
    w.runUntil(w.now() + 1.0);
    caller->GoogleInterstitialAds();  // the interstitial did not fill
    EXPECT_TRUE(Log::contains("HandleInterstitialFailedToLoad event received with message: No fill"));
    EXPECT_TRUE(Log::contains("Interstitial is not ready yet."));
    EXPECT_FALSE(w.network.isFullScreenOpen());
    // The failed interstitial does not block the video, which filled in the same world.
    caller->GoogleVideoAd();
    w.step();
    EXPECT_EQ(w.network.fullScreen().kind, th::AdKind::RewardedVideo);
}

// The adverts of one world never reach another: a world given no network makes a quiet one of its own.
TEST_F(AdsTest, EachWorldHasItsOwnNetwork) {
    AdWorld given(fills(1, 1, 1));
    EXPECT_EQ(&adNetworkOf(given.world), &given.network);
    // Neither world is given a network, so adNetworkOf has to supply one for each.
    th::World a, b;
    th::AdNetwork& own = adNetworkOf(a);
    // Asking again must return the same object, or adverts made through one call would be lost to
    // the next.
    EXPECT_EQ(&adNetworkOf(a), &own);
    EXPECT_NE(&adNetworkOf(b), &own);
    EXPECT_NE(&own, &given.network);
    auto banner = own.createBanner("unit", th::AdSize::banner(), th::AdPosition::Top);
    banner->load({});
    // Five seconds in one update give the banner time to load, so an empty list in the other world
    // is not just a matter of waiting.
    own.update(5);
    EXPECT_TRUE(adNetworkOf(b).visibleBanners().empty());
}

// The real template and creator fields, through the scene loader, across a reload of the scene.
TEST_F(AdsTest, TheAdvertObjectFromTheContentTemplateIsMadeOncePerRunAndSurvivesReloads) {
    // Only one banner unit is set, and both bannerID1 and bannerID2 are expected to take it.
    th::AdSettings units;
    units.bannerUnit = "unit/banner";
    units.rewardedVideoUnit = "unit/video";
    AdWorld w(units);
    th::SceneFiles files(TH_CONTENT_DIR);
    // The scene holds nothing but the creator; its myAds names the template by a prefab path, so
    // the loader has to resolve it.
    const auto doc = th::SceneFiles::parseText(
        R"({ "objects": [ { "name": "Ads Creator",
                            "components": [ { "type": "Ads", "myAds": "prefab:prefabs/Ad Object" } ] } ] })",
        "test scene");
    w.world.setSceneLoader([&](th::World& world, const std::string&) {
        auto result = files.loadDocument(world, doc, "test scene");
        EXPECT_TRUE(result.ok) << result.error;
        return result.ok;
    });
    ASSERT_TRUE(w.world.loadSceneNow("Game"));
    w.step();
    auto* g = w.wrapper();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(w.scheduler()->ads.get(), g);
    EXPECT_EQ(GlobalValues::bannerID1, "unit/banner");
    EXPECT_EQ(GlobalValues::bannerID2, "unit/banner");
    EXPECT_EQ(g->rewardBasedVideo->unitId(), "unit/video");
    w.runUntil(w.now() + 1.5);
    const auto banner = g->bannerView1;
    ASSERT_TRUE(banner && banner->isVisible());

    w.world.loadScene("Game");
    w.step();
    // Two seconds cover the 0.5 s request and the 1 s show, so a second scheduler born of the
    // reload would have asked for its banner by now.
    w.runUntil(w.now() + 2.0);
    EXPECT_EQ(w.countNamed("Ads"), 1);
    EXPECT_EQ(w.countNamed("Ads Creator"), 1);
    // The same address as before the reload: the advert object was carried over, not made again.
    EXPECT_EQ(w.wrapper(), g);
    EXPECT_EQ(g->bannerView1, banner);  // no second banner request
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(AdsTest, AdsTestingDrawsItsLineThroughTheFirstSixPoints) {
    AdWorld w;
    th::Node* points = w.world.createNode("Points");
    points->setPosition({1, 0, 0});
    // Seven points, one more than the line takes, so the count of 6 below proves the cut.
    for (int i = 0; i < 7; ++i) w.world.createNode("P", points)->setLocalPosition({0, float(i), 0});
    auto* testing = w.world.createNode("Graph")->addComponent<AdsTesting>();
    testing->graphLine = testing->node()->addComponent<th::LineRenderer>();
    testing->graphPoints = points;
    w.step();
    ASSERT_EQ(testing->graphLine->positionCount(), 6);
    // The point at index 5 has local position (0, 5, 0); its parent's (1, 0, 0) makes that (1, 5,
    // 0), so the line uses world positions.
    EXPECT_EQ(testing->graphLine->getPosition(5), th::Vec3(1, 5, 0));
}

}  // namespace
}  // namespace game::test
