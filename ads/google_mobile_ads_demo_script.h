#pragma once
// The one component that talks to the advertising network: the two top banners, the interstitial and
// the shared rewarded video. It logs every network event, hides a banner that loads while it should
// stay hidden, and raises the scheduler's flags that lead to new requests. It also draws what the
// network shows (banner strips, the open full-screen advert) on a canvas of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/services/adnet.h"

namespace game {

class AdOverlay;

// Told the outcome of a rewarded video: true when the viewer earned the reward, false when it closed.
using VideoWatched = th::AdEvent<bool>::Listener;

// The network the game's adverts use: the world's AdNetwork service (the app's, which it advances each
// frame, or a test's). A world without one is given a quiet network of its own that nothing advances,
// so its adverts never load; either way it outlives the world's objects.
th::AdNetwork& adNetworkOf(th::World& world);

class GoogleMobileAdsDemoScript : public th::Component {
    TH_COMPONENT(GoogleMobileAdsDemoScript, th::Component)
public:
    GoogleMobileAdsDemoScript();
    ~GoogleMobileAdsDemoScript() override;

    // None until first requested; a new request replaces the reference and only hides the old view.
    std::shared_ptr<th::BannerView> bannerView1, bannerView2;
    std::shared_ptr<th::InterstitialAd> interstitial;  // of the last request
    th::RewardedVideo* rewardBasedVideo = nullptr;     // the network's shared video, taken at start

    // Process-wide; no game component subscribes, so a watched video changes no game state.
    static inline th::AdEvent<bool> VideoDone;

    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

    void RequestBanner1();
    void RequestBanner2();
    void ShowBanner1();  // shows banner view 1 if it exists; Banner_Shown becomes true in any case
    void ShowBanner2();
    void HideBanner1();
    void HideBanner2();
    void RequestInterstitial();
    void ShowInterstitial();
    bool isInterReady() const;
    bool checkInter() const { return isInterReady(); }
    void RequestRewardBasedVideo();
    void ShowRewardBasedVideo();
    bool checkIsVideoLoaded() const;
    th::AdRequest createAdRequest() const { return {}; }

    // Event handlers; each writes its fixed log line.
    void HandleAdLoaded1();
    void HandleAdLoaded2();
    void HandleAdOpened1();
    void HandleAdOpened2();
    void HandleAdFailedToLoad(const std::string& message);
    void HandleAdClosed1();
    void HandleAdClosed2();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoRewarded(const std::string& type, double amount);
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoLeftApplication();

private:
    th::AdNetwork& network();
    std::shared_ptr<th::BannerView> newBanner(const std::string& unitId, bool second);

    th::AdNetwork* network_ = nullptr;
    std::vector<std::function<void()>> videoUnsubscribers_;  // undone when the component goes
    std::unique_ptr<AdOverlay> overlay_;
};

}  // namespace game
