/*
 * Runs adverts on a simulated clock: loads, shows, taps and closes change state at once where they
 * can and queue the rest as timed actions, which update() runs. A load goes from the ad through
 * startLoad() to scheduleLoad(), whose queued action decides between fill and failure. Both
 * full-screen kinds share openFullScreen() and the single open_ slot. Tokens on the ad and on the
 * network let queued actions notice that they are out of date, since nothing is ever removed from
 * the queue early.
 */
#include "platform/services/adnet.h"

#include <algorithm>

#include "platform/core/log.h"

namespace th {
namespace {
// Frame times are sums of floats: an event due at 0.3 s must not slip a frame on rounding.
constexpr double kDueSlack = 1e-9;
const std::string kInvalidUnit = "Invalid ad unit id";
}  // namespace

Ad::Ad(AdNetwork& network, AdKind kind, std::string unitId)
    : network_(&network), kind_(kind), unitId_(std::move(unitId)) {}

void Ad::startLoad() {
    if (!network_) return;
    loading_ = true;
    // A pending completion holds the older token, so it drops out when it comes due. After two
    // quick calls, only the action carrying token 2 reports.
    ++loadToken_;
    network_->scheduleLoad(*this);
}

BannerView::BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position,
                       std::uint64_t id)
    : Ad(network, AdKind::Banner, std::move(unitId)), size_(size), position_(position), id_(id) {}

// A banner keeps showing what it has until the new load succeeds.
void BannerView::load(const AdRequest&) { startLoad(); }
void BannerView::show() { hidden_ = false; }
void BannerView::hide() { hidden_ = true; }

InterstitialAd::InterstitialAd(AdNetwork& network, std::string unitId)
    : Ad(network, AdKind::Interstitial, std::move(unitId)) {}

void InterstitialAd::load(const AdRequest&) {
    // Cleared before the request, unlike a banner, so the previous ad cannot be shown during a
    // reload or after a failed one.
    loaded_ = false;
    startLoad();
}

bool InterstitialAd::show() { return network_ && loaded_ && network_->openFullScreen(*this); }

RewardedVideo::RewardedVideo(AdNetwork& network) : Ad(network, AdKind::RewardedVideo, {}) {}

void RewardedVideo::load(const AdRequest&, std::string unitId) {
    unitId_ = std::move(unitId);
    loaded_ = false;
    startLoad();
}

bool RewardedVideo::show() { return network_ && loaded_ && network_->openFullScreen(*this); }

// rng_ can be seeded from settings_ because settings_ is declared first in the class; the
// parameter has already been moved from.
AdNetwork::AdNetwork(AdSettings settings) : settings_(std::move(settings)), rng_(settings_.seed) {
    video_ = std::shared_ptr<RewardedVideo>(new RewardedVideo(*this));
    track(video_);
}

AdNetwork::~AdNetwork() {
    // Ads are shared with callers and may outlive the network, so each survivor loses its back
    // pointer here.
    for (const auto& weak : ads_)
        if (auto ad = weak.lock()) ad->network_ = nullptr;
}

void AdNetwork::configure(AdSettings settings) {
    settings_ = std::move(settings);
    rng_.seed(settings_.seed);
}

std::shared_ptr<BannerView> AdNetwork::createBanner(std::string unitId, AdSize size, AdPosition position) {
    auto banner = std::shared_ptr<BannerView>(
        new BannerView(*this, std::move(unitId), size, position, ++nextBannerId_));
    track(banner);
    return banner;
}

std::shared_ptr<InterstitialAd> AdNetwork::createInterstitial(std::string unitId) {
    auto ad = std::shared_ptr<InterstitialAd>(new InterstitialAd(*this, std::move(unitId)));
    track(ad);
    return ad;
}

void AdNetwork::track(const std::shared_ptr<Ad>& ad) {
    // Erasing keeps the remaining order, which visibleBanners() relies on for creation order.
    std::erase_if(ads_, [](const auto& w) { return w.expired(); });
    ads_.push_back(ad);
}

void AdNetwork::schedule(double delay, std::function<void()> action) {
    // The sequence number keeps keys unique and runs actions with equal due times in the order
    // they were queued.
    due_.emplace(std::make_pair(now_ + delay, nextSeq_++), std::move(action));
}

const AdLoadTiming& AdNetwork::timing(AdKind kind) const {
    switch (kind) {
        case AdKind::Banner:
            return settings_.banner;
        case AdKind::Interstitial:
            return settings_.interstitial;
        case AdKind::RewardedVideo:
            break;
    }
    return settings_.rewardedVideo;
}

// 24 bits of a standard generator, so a seed gives the same draws with every standard library.
bool AdNetwork::drawFill(double rate) {
    // u runs from 0 to just below 1, so a rate of 1 always fills and a rate of 0 never does.
    const double u = static_cast<double>(rng_() >> 8) / 16777216.0;
    return u < rate;
}

void AdNetwork::scheduleLoad(Ad& ad) {
    // The queued action owns the ad, so one released by its caller stays alive until its load
    // completes.
    auto self = ad.shared_from_this();
    const auto token = ad.loadToken_;
    // The delay is fixed now, but the unit id and fill rate are read at completion.
    schedule(timing(ad.kind_).loadDelay, [this, self, token] {
        if (self->loadToken_ != token) return;
        self->loading_ = false;
        if (self->unitId_.empty()) {
            self->failedToLoad.raise(kInvalidUnit);
            return;
        }
        if (drawFill(timing(self->kind_).fillRate)) {
            self->loaded_ = true;
            self->loaded.raise();
        } else {
            // Listeners receive a reference, so a copy keeps the text valid if one of them calls
            // configure().
            const std::string message = settings_.noFillMessage;
            self->failedToLoad.raise(message);
        }
    });
}

bool AdNetwork::openFullScreen(Ad& ad) {
    if (open_) {
        Log::warn("Ad network: a full-screen ad is already open; " + ad.unitId_ + " not shown");
        return false;
    }
    auto self = ad.shared_from_this();
    ad.loaded_ = false;
    open_ = self;
    // Kept apart from the ad because the shared video can be given another unit id while it is
    // open.
    openUnit_ = ad.unitId_;
    rewardEarned_ = false;
    const auto token = ++showToken_;
    schedule(0, [self] { self->opening.raise(); });
    // Interstitials start this timer on showing, videos only once rewarded: with a countdown of 5
    // and an auto-close of 3, a video closes about 8 seconds after show(). Zero or less leaves the
    // ad open.
    auto closeLater = [this, token] {
        if (settings_.autoCloseSeconds > 0)
            schedule(settings_.autoCloseSeconds, [this, token] {
                if (showToken_ == token) closeFullScreen();
            });
    };
    if (ad.kind_ == AdKind::RewardedVideo) {
        auto* video = static_cast<RewardedVideo*>(&ad);
        schedule(0, [self, video] { video->started.raise(); });
        rewardAt_ = now_ + settings_.rewardCountdown;
        schedule(settings_.rewardCountdown, [this, self, video, token, closeLater] {
            if (showToken_ != token) return;
            rewardEarned_ = true;
            const std::string type = settings_.rewardType;
            video->rewarded.raise(type, settings_.rewardAmount);
            // If a reward listener closed the ad, the token has moved on and this timer does
            // nothing.
            closeLater();
        });
    } else {
        closeLater();
    }
    return true;
}

void AdNetwork::closeFullScreen() {
    if (!open_) return;
    auto ad = std::move(open_);
    open_ = nullptr;
    ++showToken_;  // cancels a pending reward or auto-close
    // The slot is already free, so another ad can open before this event is raised.
    schedule(0, [ad] { ad->closed.raise(); });
}

void AdNetwork::tapFullScreen() {
    if (!open_) return;
    // Holds the tapped ad itself, so the event still reaches it if it closes before the next
    // update.
    schedule(0, [ad = open_] { ad->leftApplication.raise(); });
}

void AdNetwork::tapBanner(std::uint64_t bannerId) {
    for (const auto& weak : ads_) {
        auto ad = weak.lock();
        if (!ad || ad->kind_ != AdKind::Banner) continue;
        auto banner = std::static_pointer_cast<BannerView>(ad);
        if (banner->id() != bannerId || !banner->isVisible()) continue;
        // The click leaves for the advertiser and comes straight back.
        schedule(0, [banner] { banner->opening.raise(); });
        schedule(0, [banner] { banner->leftApplication.raise(); });
        schedule(0, [banner] { banner->closed.raise(); });
        return;
    }
}

void AdNetwork::update(double dt) {
    if (dt > 0) now_ += dt;
    while (!due_.empty() && due_.begin()->first.first <= now_ + kDueSlack) {
        // Taken out of the queue before it runs, since an action may queue more. Those with no
        // delay run within this same loop.
        auto node = due_.extract(due_.begin());
        node.mapped()();
    }
}

const std::vector<BannerInfo>& AdNetwork::visibleBanners() const {
    // The buffer is reused, so the returned reference shows new contents after the next call.
    visible_.clear();
    for (const auto& weak : ads_) {
        auto ad = weak.lock();
        if (!ad || ad->kind_ != AdKind::Banner) continue;
        const auto& banner = static_cast<const BannerView&>(*ad);
        if (banner.isVisible()) visible_.push_back({banner.id(), banner.size(), banner.position()});
    }
    return visible_;
}

FullScreenAdInfo AdNetwork::fullScreen() const {
    FullScreenAdInfo info;
    if (!open_) return info;
    info.open = true;
    info.kind = open_->kind_;
    info.unitId = openUnit_;
    info.rewardEarned = rewardEarned_;
    if (info.kind == AdKind::RewardedVideo && !rewardEarned_)
        info.countdownLeft = std::max(0.0, rewardAt_ - now_);
    return info;
}

}  // namespace th
