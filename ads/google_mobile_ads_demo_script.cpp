/*
 * Stands between the game and the advert network: it holds two banner views, one interstitial and
 * the shared rewarded video, and turns their events into log lines, flags in Ads_Script and the
 * VideoDone event. Banners and interstitials can be requested before start, but the rewarded video
 * only from start on. A closed full-screen advert just sets a flag here, and Ads_Script's update
 * then asks for the next. This component also owns the overlay that draws the adverts, updates it
 * in lateUpdate and drops both it and the video listeners in onDestroy.
 */
#include "ads/google_mobile_ads_demo_script.h"

#include <charconv>

#include "ads/ad_overlay.h"
#include "ads/ads_script.h"
#include "game/global_values.h"
#include "platform/core/float_text.h"
#include "platform/core/log.h"

namespace game {

// The queries give a value, so only code calls them.
TH_DEFINE_TYPE(GoogleMobileAdsDemoScript) {
    using G = GoogleMobileAdsDemoScript;
    t.method("RequestBanner1", &G::RequestBanner1)
        .method("RequestBanner2", &G::RequestBanner2)
        .method("ShowBanner1", &G::ShowBanner1)
        .method("ShowBanner2", &G::ShowBanner2)
        .method("HideBanner1", &G::HideBanner1)
        .method("HideBanner2", &G::HideBanner2)
        .method("RequestInterstitial", &G::RequestInterstitial)
        .method("ShowInterstitial", &G::ShowInterstitial)
        .method("RequestRewardBasedVideo", &G::RequestRewardBasedVideo)
        .method("ShowRewardBasedVideo", &G::ShowRewardBasedVideo);
}

namespace {
// A double in its shortest exact form: 10 -> "10", 2.5 -> "2.5".
std::string formatAmount(double v) { return th::shortestText(v); }

void adLog(const std::string& line) { th::Log::info(line); }
}  // namespace

th::AdNetwork& adNetworkOf(th::World& world) { return world.ensureService<th::AdNetwork>(); }

// Defined here, where AdOverlay is a complete type, as destroying overlay_ requires.
GoogleMobileAdsDemoScript::GoogleMobileAdsDemoScript() = default;
GoogleMobileAdsDemoScript::~GoogleMobileAdsDemoScript() = default;

// Looked up on first use and then kept, so a request made by another component before this one's
// start still finds the network.
th::AdNetwork& GoogleMobileAdsDemoScript::network() {
    if (!network_) network_ = &adNetworkOf(world());
    return *network_;
}

void GoogleMobileAdsDemoScript::start() {
    rewardBasedVideo = &network().rewardedVideo();
    th::RewardedVideo& v = *rewardBasedVideo;
    th::Ref<GoogleMobileAdsDemoScript> self(this);
    // Each listener checks that the component is still there: the video outlives it.
    auto on = [&](auto& event, auto handler) {
        auto id = event.subscribe([self, handler](auto&&... args) {
            if (auto* s = self.get()) (s->*handler)(args...);
        });
        // The closure refers to the video's own event, not to a local of start, so it is still
        // valid when onDestroy runs it.
        videoUnsubscribers_.push_back([&event, id] { event.unsubscribe(id); });
    };
    on(v.loaded, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoLoaded);
    on(v.failedToLoad, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoFailedToLoad);
    on(v.opening, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoOpened);
    on(v.started, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoStarted);
    on(v.rewarded, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoRewarded);
    on(v.closed, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoClosed);
    on(v.leftApplication, &GoogleMobileAdsDemoScript::HandleRewardBasedVideoLeftApplication);
    // Requested only after the listeners are attached, so that no result of the load can be
    // missed.
    RequestRewardBasedVideo();
    overlay_ = std::make_unique<AdOverlay>(*node(), network());
}

// Done in the late pass, so that the overlay shows what this frame's updates did to the adverts.
void GoogleMobileAdsDemoScript::lateUpdate() {
    if (overlay_) overlay_->sync();
}

// The shared video stays behind, so its events must drop these handlers here. Resetting the
// overlay also gives back the input if an advert was up.
void GoogleMobileAdsDemoScript::onDestroy() {
    for (auto& undo : videoUnsubscribers_) undo();
    videoUnsubscribers_.clear();
    overlay_.reset();
}

// Builds a banner at the top of the screen and starts loading it. The argument second only picks
// which set of handlers is attached, and through them which DontShowOnLoad flag applies.
std::shared_ptr<th::BannerView> GoogleMobileAdsDemoScript::newBanner(const std::string& unitId, bool second) {
    auto view = network().createBanner(unitId, th::AdSize::banner(), th::AdPosition::Top);
    th::Ref<GoogleMobileAdsDemoScript> self(this);
    using G = GoogleMobileAdsDemoScript;
    // Turns a handler without arguments into a listener that does nothing once the component is
    // gone.
    auto call = [self](void (G::*handler)()) {
        return [self, handler] {
            if (auto* s = self.get()) (s->*handler)();
        };
    };
    // The view belongs to this component, so its listeners go with it; no unsubscribing needed.
    view->loaded.subscribe(call(second ? &G::HandleAdLoaded2 : &G::HandleAdLoaded1));
    view->failedToLoad.subscribe([self](const std::string& message) {
        if (auto* s = self.get()) s->HandleAdFailedToLoad(message);
    });
    view->loaded.subscribe(call(second ? &G::HandleAdOpened2 : &G::HandleAdOpened1));
    view->closed.subscribe(call(second ? &G::HandleAdClosed2 : &G::HandleAdClosed1));
    view->leftApplication.subscribe(call(&G::HandleAdLeftApplication));
    // Comes last, so that the listeners above are in place before the load can report anything.
    view->load(createAdRequest());
    return view;
}

void GoogleMobileAdsDemoScript::RequestBanner1() {
    // Hidden before it is replaced, because afterwards this component has no pointer left with
    // which to hide the old view.
    if (bannerView1) bannerView1->hide();
    bannerView1 = newBanner(GlobalValues::bannerID1, false);
}

void GoogleMobileAdsDemoScript::RequestBanner2() {
    if (bannerView2) bannerView2->hide();
    bannerView2 = newBanner(GlobalValues::bannerID2, true);
}

void GoogleMobileAdsDemoScript::ShowBanner1() {
    if (bannerView1) bannerView1->show();
    Ads_Script::Banner_Shown = true;
}

void GoogleMobileAdsDemoScript::ShowBanner2() {
    if (bannerView2) bannerView2->show();
    Ads_Script::Banner_Shown = true;
}

// Unlike the method of the same name in Ads_Script, this leaves DontShowOnLoad1 alone, so it has
// no effect on a banner that has not been requested yet.
void GoogleMobileAdsDemoScript::HideBanner1() {
    if (bannerView1) bannerView1->hide();
}

void GoogleMobileAdsDemoScript::HideBanner2() {
    if (bannerView2) bannerView2->hide();
}

void GoogleMobileAdsDemoScript::RequestInterstitial() {
    // Each request makes a new interstitial, which is why the listeners are attached again each
    // time. Readiness from here on is that of the new one, even if the last was loaded and never
    // shown.
    interstitial = network().createInterstitial(GlobalValues::interstitialID);
    th::Ref<GoogleMobileAdsDemoScript> self(this);
    using G = GoogleMobileAdsDemoScript;
    auto call = [self](void (G::*handler)()) {
        return [self, handler] {
            if (auto* s = self.get()) (s->*handler)();
        };
    };
    interstitial->loaded.subscribe(call(&G::HandleInterstitialLoaded));
    interstitial->failedToLoad.subscribe([self](const std::string& message) {
        if (auto* s = self.get()) s->HandleInterstitialFailedToLoad(message);
    });
    interstitial->opening.subscribe(call(&G::HandleInterstitialOpened));
    interstitial->closed.subscribe(call(&G::HandleInterstitialClosed));
    interstitial->leftApplication.subscribe(call(&G::HandleInterstitialLeftApplication));
    interstitial->load(createAdRequest());
}

void GoogleMobileAdsDemoScript::ShowInterstitial() {
    // The check covers a null interstitial as well, so the call below it needs no test of its own.
    if (isInterReady())
        interstitial->show();
    else
        adLog("Interstitial is not ready yet.");
}

bool GoogleMobileAdsDemoScript::isInterReady() const { return interstitial && interstitial->isLoaded(); }

void GoogleMobileAdsDemoScript::RequestRewardBasedVideo() {
    // Before start the shared video has not been taken yet; start makes the first request.
    if (rewardBasedVideo) rewardBasedVideo->load(createAdRequest(), GlobalValues::videoID);
}

// Does nothing when no video is loaded or start has not run, so callers may try it without asking
// first.
void GoogleMobileAdsDemoScript::ShowRewardBasedVideo() {
    if (checkIsVideoLoaded()) rewardBasedVideo->show();
}

bool GoogleMobileAdsDemoScript::checkIsVideoLoaded() const {
    return rewardBasedVideo && rewardBasedVideo->isLoaded();
}

void GoogleMobileAdsDemoScript::HandleAdLoaded1() {
    adLog("HandleAdLoaded event received.");
    // The flag is read when the banner arrives and not when it is requested, so a hide or show
    // made through Ads_Script during the load decides.
    if (Ads_Script::DontShowOnLoad1 && bannerView1) bannerView1->hide();
}

void GoogleMobileAdsDemoScript::HandleAdLoaded2() {
    adLog("HandleAdLoaded event received.");
    // DontShowOnLoad2 begins as true, so a loaded banner 2 stays hidden until
    // Ads_Script::ShowBanner2 clears the flag.
    if (Ads_Script::DontShowOnLoad2 && bannerView2) bannerView2->hide();
}

void GoogleMobileAdsDemoScript::HandleAdOpened1() { adLog("HandleAdOpened event received"); }
void GoogleMobileAdsDemoScript::HandleAdOpened2() { adLog("HandleAdOpened event received"); }

void GoogleMobileAdsDemoScript::HandleAdFailedToLoad(const std::string& message) {
    adLog("HandleFailedToReceiveAd event received with message: " + message);
}

void GoogleMobileAdsDemoScript::HandleAdClosed1() { adLog("HandleAdClosed event received"); }
void GoogleMobileAdsDemoScript::HandleAdClosed2() { adLog("HandleAdClosed event received"); }
void GoogleMobileAdsDemoScript::HandleAdLeftApplication() { adLog("HandleAdLeftApplication event received"); }
void GoogleMobileAdsDemoScript::HandleInterstitialLoaded() {
    adLog("HandleInterstitialLoaded event received.");
}

// Sets no flag, so a failed load does not make Ads_Script's update request another.
void GoogleMobileAdsDemoScript::HandleInterstitialFailedToLoad(const std::string& message) {
    adLog("HandleInterstitialFailedToLoad event received with message: " + message);
}

void GoogleMobileAdsDemoScript::HandleInterstitialOpened() {
    adLog("HandleInterstitialOpened event received");
}

void GoogleMobileAdsDemoScript::HandleInterstitialClosed() {
    adLog("HandleInterstitialClosed event received");
    // Ads_Script's update picks this up and requests the next interstitial, which keeps the
    // replacement of this object out of its own event.
    Ads_Script::Interstitial_Shown = true;
}

void GoogleMobileAdsDemoScript::HandleInterstitialLeftApplication() {
    adLog("HandleInterstitialLeftApplication event received");
}

void GoogleMobileAdsDemoScript::HandleRewardBasedVideoLoaded() {
    adLog("HandleRewardBasedVideoLoaded event received.");
}

void GoogleMobileAdsDemoScript::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    adLog("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void GoogleMobileAdsDemoScript::HandleRewardBasedVideoOpened() {
    adLog("HandleRewardBasedVideoOpened event received");
}
void GoogleMobileAdsDemoScript::HandleRewardBasedVideoStarted() {
    adLog("HandleRewardBasedVideoStarted event received");
}

// VideoDone gets true here and false when the video closes, so a viewer who earns the reward and
// then closes causes both. Listeners must not take that later false as the loss of the reward; a
// video closed early gives only the false.
void GoogleMobileAdsDemoScript::HandleRewardBasedVideoRewarded(const std::string& type, double amount) {
    adLog("HandleRewardBasedVideoRewarded event received for " + formatAmount(amount) + " " + type);
    if (VideoDone.listenerCount() > 0) VideoDone.raise(true);
    adLog("Rewarded..");
}

void GoogleMobileAdsDemoScript::HandleRewardBasedVideoClosed() {
    adLog("HandleRewardBasedVideoClosed event received");
    // Set before VideoDone is raised, so the next video is already asked for when the listeners
    // run.
    Ads_Script::Reward_Video_Shown = true;
    if (VideoDone.listenerCount() > 0) VideoDone.raise(false);
}

void GoogleMobileAdsDemoScript::HandleRewardBasedVideoLeftApplication() {
    adLog("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace game
