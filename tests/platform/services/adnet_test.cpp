/*
 * Steps a simulated ad network by hand and compares the events it raises, in most tests down to
 * order and frame. Trace subscribes to an ad, stamps its events with the current frame and hands
 * them over as text. The settings turn delays into frame numbers, so an expected list can be
 * worked out from the calls before it. What a show, tap or close causes is reported by the next
 * update, so a test has to run a frame before it looks.
 */
#include "platform/services/adnet.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/core/log.h"

namespace th {
namespace {

// Records every event of the watched ads as "frame name event".
class Trace {
public:
    explicit Trace(AdNetwork& net) : net_(net) {}

    // The handlers hold a copy of the name but a bare this pointer, so the Trace must stay in
    // place for as long as the ad can raise events.
    void watch(Ad& ad, const std::string& name) {
        ad.loaded.subscribe([this, name] { add(name, "loaded"); });
        ad.failedToLoad.subscribe([this, name](const std::string& m) { add(name, "failedToLoad " + m); });
        ad.opening.subscribe([this, name] { add(name, "opening"); });
        ad.closed.subscribe([this, name] { add(name, "closed"); });
        ad.leftApplication.subscribe([this, name] { add(name, "leftApplication"); });
    }
    // The shared events go through the other overload under the fixed name "video"; the two added
    // here are watched for the video alone.
    void watch(RewardedVideo& video) {
        watch(static_cast<Ad&>(video), "video");
        video.started.subscribe([this] { add("video", "started"); });
        video.rewarded.subscribe([this](const std::string& type, double amount) {
            // A stream prints an amount of 10.0 as "10", where std::to_string would give
            // "10.000000".
            std::ostringstream s;
            s << "rewarded " << type << " " << amount;
            add("video", s.str());
        });
    }
    // Advances the network `frames` frames of 0.1 s.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // Raised before the update, so events of the first update carry frame 1. The count
            // runs on over later calls of run.
            ++frame_;
            net_.update(0.1);
        }
    }
    // Leaves the list empty, so a take returns only what happened since the one before.
    std::vector<std::string> take() { return std::exchange(events_, {}); }

private:
    void add(const std::string& name, const std::string& what) {
        events_.push_back(std::to_string(frame_) + " " + name + " " + what);
    }
    AdNetwork& net_;
    int frame_ = 0;
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

// With frames of 0.1 s the delays end on frames 3, 5 and 8 after the load, and the countdown takes
// 50 frames. A fill rate of 1.0 makes these loads succeed.
AdSettings testSettings() {
    AdSettings s;
    s.banner = {0.3, 1.0};
    s.interstitial = {0.5, 1.0};
    s.rewardedVideo = {0.8, 1.0};
    s.rewardCountdown = 5.0;
    return s;
}

TEST(AdNetwork, BannerShowsWhenLoadedAndFollowsHideShowAndTap) {
    AdNetwork net(testSettings());
    Trace trace(net);
    auto banner = net.createBanner("unit-b", AdSize::banner(), AdPosition::Top);
    trace.watch(*banner, "banner");
    banner->loaded.subscribe([] {});  // a second listener on the same event is fine

    // Two frames make 0.2 s of the 0.3 s delay, so nothing shows yet; the third completes it. The
    // banner then appears without a call to show.
    banner->load(AdRequest{});
    trace.run(2);
    EXPECT_TRUE(net.visibleBanners().empty());
    trace.run(1);
    EXPECT_EQ(trace.take(), (Events{"3 banner loaded"}));
    ASSERT_EQ(net.visibleBanners().size(), 1u);
    EXPECT_EQ(net.visibleBanners()[0].id, banner->id());
    EXPECT_EQ(net.visibleBanners()[0].position, AdPosition::Top);
    EXPECT_EQ(net.visibleBanners()[0].size, (AdSize{320, 50}));

    banner->hide();
    EXPECT_TRUE(net.visibleBanners().empty());
    net.tapBanner(banner->id());  // hidden: nothing to tap
    banner->show();
    EXPECT_EQ(net.visibleBanners().size(), 1u);

    net.tapBanner(banner->id());
    trace.run(1);
    // One tap gives these three events within one frame. Had the tap on the hidden banner counted,
    // they would appear twice.
    EXPECT_EQ(trace.take(), (Events{"4 banner opening", "4 banner leftApplication", "4 banner closed"}));
}

// A hide before the load ends has to be remembered: the single update of 1 s passes the 0.3 s
// delay, yet the banner stays out of sight until show.
TEST(AdNetwork, BannerHiddenBeforeItLoadsStaysHidden) {
    AdNetwork net(testSettings());
    auto banner = net.createBanner("unit-b", AdSize::banner(), AdPosition::Bottom);
    banner->load(AdRequest{});
    banner->hide();
    net.update(1.0);
    EXPECT_TRUE(banner->isLoaded());
    EXPECT_TRUE(net.visibleBanners().empty());
    banner->show();
    EXPECT_EQ(net.visibleBanners().at(0).position, AdPosition::Bottom);
}

// A failure arrives on the frame where a success would have, so the delay applies to both
// outcomes.
TEST(AdNetwork, UnfilledLoadsFailWithTheMessageForEveryKind) {
    AdSettings s = testSettings();
    s.banner.fillRate = s.interstitial.fillRate = s.rewardedVideo.fillRate = 0.0;
    AdNetwork net(s);
    Trace trace(net);
    auto banner = net.createBanner("unit-b", AdSize::banner(), AdPosition::Top);
    auto inter = net.createInterstitial("unit-i");
    trace.watch(*banner, "banner");
    trace.watch(*inter, "inter");
    // The rewarded video is obtained from the network itself and gets its unit with the load,
    // while the other ads are given theirs on creation.
    trace.watch(net.rewardedVideo());

    banner->load(AdRequest{});
    inter->load(AdRequest{});
    net.rewardedVideo().load(AdRequest{}, "unit-v");
    trace.run(10);
    EXPECT_EQ(trace.take(), (Events{"3 banner failedToLoad No fill", "5 inter failedToLoad No fill",
                                    "8 video failedToLoad No fill"}));
    EXPECT_TRUE(net.visibleBanners().empty());
    EXPECT_FALSE(inter->isLoaded());
    // Showing an ad that has nothing loaded returns false and opens nothing.
    EXPECT_FALSE(inter->show());
    EXPECT_FALSE(net.rewardedVideo().show());
    EXPECT_FALSE(net.isFullScreenOpen());
}

TEST(AdNetwork, InterstitialLoadShowClose) {
    AdNetwork net(testSettings());
    Trace trace(net);
    auto inter = net.createInterstitial("unit-i");
    trace.watch(*inter, "inter");

    EXPECT_FALSE(inter->show());
    inter->load(AdRequest{});
    trace.run(5);
    EXPECT_EQ(trace.take(), (Events{"5 inter loaded"}));

    ASSERT_TRUE(inter->show());
    EXPECT_TRUE(trace.take().empty());  // events come from update, not from inside show
    EXPECT_TRUE(net.isFullScreenOpen());
    EXPECT_EQ(net.fullScreen().kind, AdKind::Interstitial);
    EXPECT_EQ(net.fullScreen().unitId, "unit-i");
    EXPECT_FALSE(inter->isLoaded());  // one load, one show
    EXPECT_FALSE(inter->show());

    // The show came after frame 5, so it opens on 6. The tap after that is reported on 7, and 20
    // further frames lead to 26, so the close is reported on 27.
    trace.run(1);
    net.tapFullScreen();
    trace.run(20);
    EXPECT_TRUE(net.isFullScreenOpen());  // stays open until closed
    net.closeFullScreen();
    EXPECT_FALSE(net.isFullScreenOpen());
    trace.run(1);
    EXPECT_EQ(trace.take(), (Events{"6 inter opening", "7 inter leftApplication", "27 inter closed"}));
}

TEST(AdNetwork, RewardedVideoCountsDownRewardsThenCloses) {
    AdNetwork net(testSettings());
    Trace trace(net);
    auto& video = net.rewardedVideo();
    trace.watch(video);
    video.load(AdRequest{}, "unit-v");
    trace.run(8);
    ASSERT_TRUE(video.isLoaded());
    ASSERT_TRUE(video.show());
    auto other = net.createInterstitial("unit-i");
    other->load(AdRequest{});
    // Gives the interstitial 2 s for its 0.5 s load, so that the refusal comes from the open video
    // and not from a missing load.
    trace.run(20);
    EXPECT_FALSE(other->show());  // one full-screen ad at a time

    EXPECT_EQ(net.fullScreen().kind, AdKind::RewardedVideo);
    // 20 frames use 2 s of the 5 s countdown. The tolerance allows for the rounding of repeated
    // steps of 0.1.
    EXPECT_NEAR(net.fullScreen().countdownLeft, 3.0, 1e-9);
    trace.run(30);
    // Compared exactly: the countdown has to end on zero, with no remainder and nothing below it.
    // The 50th frame after the show is frame 58, where the reward is reported.
    EXPECT_EQ(net.fullScreen().countdownLeft, 0.0);
    EXPECT_TRUE(net.fullScreen().rewardEarned);
    net.closeFullScreen();
    trace.run(1);
    EXPECT_EQ(trace.take(), (Events{"8 video loaded", "9 video opening", "9 video started",
                                    "58 video rewarded coins 10", "59 video closed"}));
}

TEST(AdNetwork, VideoClosedBeforeTheCountdownGivesNoReward) {
    AdNetwork net(testSettings());
    Trace trace(net);
    trace.watch(net.rewardedVideo());
    net.rewardedVideo().load(AdRequest{}, "unit-v");
    trace.run(8);
    net.rewardedVideo().show();
    trace.run(10);
    net.closeFullScreen();
    // Only 1 s of the 5 s had passed at the close. Ten more seconds show that the countdown does
    // not run on and pay out later.
    trace.run(100);
    EXPECT_EQ(trace.take(),
              (Events{"8 video loaded", "9 video opening", "9 video started", "19 video closed"}));
}

// The interstitial is shown after frame 8 and closes on 18, 1 s later. The video is shown after
// frame 20, earns its reward on 70 and closes on 80, so its 1 s counts from the reward and not
// from the opening.
TEST(AdNetwork, AutoCloseEndsFullScreenAdsByThemselves) {
    AdSettings s = testSettings();
    s.autoCloseSeconds = 1.0;
    AdNetwork net(s);
    Trace trace(net);
    auto inter = net.createInterstitial("unit-i");
    trace.watch(*inter, "inter");
    trace.watch(net.rewardedVideo());

    inter->load(AdRequest{});
    net.rewardedVideo().load(AdRequest{}, "unit-v");
    trace.run(8);
    inter->show();
    trace.run(12);
    net.rewardedVideo().show();
    trace.run(70);
    EXPECT_EQ(trace.take(), (Events{"5 inter loaded", "8 video loaded", "9 inter opening", "18 inter closed",
                                    "21 video opening", "21 video started", "70 video rewarded coins 10",
                                    "80 video closed"}));
}

// The second load starts the delay again at frame 2, giving 2 + 3 = 5. The first load, due on
// frame 3, must stay silent.
TEST(AdNetwork, ANewLoadSupersedesOneUnderWay) {
    AdNetwork net(testSettings());
    Trace trace(net);
    auto banner = net.createBanner("unit-b", AdSize::banner(), AdPosition::Top);
    trace.watch(*banner, "banner");
    banner->load(AdRequest{});
    trace.run(2);
    banner->load(AdRequest{});
    trace.run(10);
    EXPECT_EQ(trace.take(), (Events{"5 banner loaded"}));
}

// Without a delay each load is settled by the next update, even one of 0 s, so 40 loads give 40
// letters. The same seed must repeat the whole string, and at a fill rate of 0.5 both letters are
// expected in it.
TEST(AdNetwork, FillDrawsReplayFromTheSeed) {
    auto outcomes = [](std::uint32_t seed) {
        AdSettings s = testSettings();
        s.interstitial = {0.0, 0.5};
        s.seed = seed;
        AdNetwork net(s);
        std::string out;
        auto inter = net.createInterstitial("unit-i");
        inter->loaded.subscribe([&] { out += 'L'; });
        inter->failedToLoad.subscribe([&](const std::string&) { out += 'F'; });
        for (int i = 0; i < 40; ++i) {
            inter->load(AdRequest{});
            net.update(0.0);
        }
        return out;
    };
    const auto a = outcomes(7);
    EXPECT_EQ(a.size(), 40u);
    EXPECT_EQ(a, outcomes(7));
    EXPECT_NE(a.find('L'), std::string::npos);
    EXPECT_NE(a.find('F'), std::string::npos);
}

// The shared pointers keep the ads alive after the network is gone. The interstitial had time to
// load before that, so its refusal to show comes from the lost network.
TEST(AdNetwork, AdsOutlivingTheirNetworkDoNothing) {
    Log::setEcho(false);
    std::shared_ptr<BannerView> banner;
    std::shared_ptr<InterstitialAd> inter;
    {
        AdNetwork net(testSettings());
        banner = net.createBanner("unit-b", AdSize::banner(), AdPosition::Top);
        inter = net.createInterstitial("unit-i");
        inter->load(AdRequest{});
        net.update(1.0);
    }
    banner->load(AdRequest{});
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(inter->show());
}

// Fails although the fill rate is 1.0, so the id is judged apart from the draw. The failure
// arrives as an event, and the message is read after an update.
TEST(AdNetwork, EmptyUnitIdFailsToLoad) {
    AdNetwork net(testSettings());
    std::string message;
    auto inter = net.createInterstitial("");
    inter->failedToLoad.subscribe([&](const std::string& m) { message = m; });
    inter->load(AdRequest{});
    net.update(1.0);
    EXPECT_EQ(message, "Invalid ad unit id");
}

}  // namespace
}  // namespace th
