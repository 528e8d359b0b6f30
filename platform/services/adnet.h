#pragma once
// A local advertising network for development and tests: banner views, interstitials and the one
// shared rewarded video, with load / show / hide and their events. Nothing goes over the network:
// loads complete after a set delay with a seeded chance of fill, and every event is raised from
// AdNetwork::update on the main thread, never inside the call that caused it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/adnet_settings.h"

namespace th {

// Several listeners per event, called in subscription order. A listener may subscribe or
// unsubscribe others while the event is raised; the change applies from the next raise.
template <class... Args>
class AdEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    ListenerId subscribe(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void unsubscribe(ListenerId id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    std::size_t listenerCount() const { return listeners_.size(); }
    void raise(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& l : snapshot) l.second(args...);
    }

private:
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId lastId_ = 0;
};

// A default request: no targeting, keywords or test devices.
struct AdRequest {};

// In density-independent pixels; the renderer scales them to the screen.
struct AdSize {
    int width = 320;
    int height = 50;
    static constexpr AdSize banner() { return {320, 50}; }
    static constexpr AdSize largeBanner() { return {320, 100}; }
    static constexpr AdSize mediumRectangle() { return {300, 250}; }
    static constexpr AdSize leaderboard() { return {728, 90}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };
enum class AdKind { Banner, Interstitial, RewardedVideo };

class AdNetwork;

// What every advert shares: a unit id, a load state and the common events.
class Ad : public std::enable_shared_from_this<Ad> {
public:
    virtual ~Ad() = default;
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    AdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return loading_; }

    AdEvent<> loaded;
    AdEvent<const std::string&> failedToLoad;  // the network's message, e.g. "No fill"
    AdEvent<> opening;
    AdEvent<> closed;
    AdEvent<> leftApplication;

protected:
    Ad(AdNetwork& network, AdKind kind, std::string unitId);
    // Starts a load; a load already under way is superseded and never reports.
    void startLoad();

    AdNetwork* network_;  // null once the network is gone: calls then do nothing
    AdKind kind_;
    std::string unitId_;
    bool loaded_ = false;
    bool loading_ = false;
    std::uint64_t loadToken_ = 0;

    friend class AdNetwork;
};

// Shows as soon as it has loaded unless hidden; hide and show only switch visibility.
class BannerView : public Ad {
public:
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    std::uint64_t id() const { return id_; }

    void load(const AdRequest& request);
    void show();
    void hide();
    bool isHidden() const { return hidden_; }
    bool isVisible() const { return loaded_ && !hidden_ && network_; }

private:
    BannerView(AdNetwork& network, std::string unitId, AdSize size, AdPosition position, std::uint64_t id);
    AdSize size_;
    AdPosition position_;
    std::uint64_t id_;
    bool hidden_ = false;
    friend class AdNetwork;
};

// A full-screen advert. show() needs a loaded ad and no other full-screen ad open; it consumes the
// load, so each load shows once.
class InterstitialAd : public Ad {
public:
    void load(const AdRequest& request);
    bool show();

private:
    InterstitialAd(AdNetwork& network, std::string unitId);
    friend class AdNetwork;
};

// The network's one shared rewarded video: loaded with a unit id each time, shown full screen, and
// rewarding after the countdown if still open.
class RewardedVideo : public Ad {
public:
    void load(const AdRequest& request, std::string unitId);
    bool show();

    AdEvent<> started;
    AdEvent<const std::string&, double> rewarded;  // reward type and amount

private:
    explicit RewardedVideo(AdNetwork& network);
    friend class AdNetwork;
};

struct BannerInfo {
    std::uint64_t id = 0;
    AdSize size;
    AdPosition position = AdPosition::Top;
};

struct FullScreenAdInfo {
    bool open = false;
    AdKind kind = AdKind::Interstitial;
    std::string unitId;
    double countdownLeft = 0;  // seconds until a video rewards; 0 once rewarded and for interstitials
    bool rewardEarned = false;
};

class AdNetwork {
public:
    explicit AdNetwork(AdSettings settings = {});
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // New settings apply to later loads and shows; the fill draws restart from the new seed.
    void configure(AdSettings settings);
    const AdSettings& settings() const { return settings_; }

    std::shared_ptr<BannerView> createBanner(std::string unitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId);
    RewardedVideo& rewardedVideo() { return *video_; }

    // Advances the network by one frame's real time and raises the events that fall due, in time order.
    void update(double dt);
    double now() const { return now_; }

    // What the renderer draws: visible banners in creation order, and the open full-screen ad.
    const std::vector<BannerInfo>& visibleBanners() const;
    FullScreenAdInfo fullScreen() const;
    bool isFullScreenOpen() const { return open_ != nullptr; }

    // The viewer's controls: close the open full-screen ad (a video closed before its countdown
    // ends gives no reward); tap the open ad or a visible banner, which leaves the app.
    void closeFullScreen();
    void tapFullScreen();
    void tapBanner(std::uint64_t bannerId);

private:
    friend class Ad;
    friend class BannerView;
    friend class InterstitialAd;
    friend class RewardedVideo;

    void schedule(double delay, std::function<void()> action);
    void scheduleLoad(Ad& ad);
    bool openFullScreen(Ad& ad);
    const AdLoadTiming& timing(AdKind kind) const;
    bool drawFill(double rate);
    void track(const std::shared_ptr<Ad>& ad);

    AdSettings settings_;
    std::mt19937 rng_;
    double now_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t nextBannerId_ = 0;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> due_;
    std::vector<std::weak_ptr<Ad>> ads_;
    std::shared_ptr<RewardedVideo> video_;
    std::shared_ptr<Ad> open_;
    std::string openUnit_;
    double rewardAt_ = 0;
    bool rewardEarned_ = false;
    std::uint64_t showToken_ = 0;
    mutable std::vector<BannerInfo> visible_;
};

}  // namespace th
