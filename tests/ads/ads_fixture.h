#pragma once
// A world with a local advert network of its own (so each test sets its own load delays and fill
// rates), an in-memory store and the UI services, plus the advert creator and a template like
// content/prefabs/Ad Object.json.
#include <gtest/gtest.h>

#include <string>

#include "ads/ads.h"
#include "ads/ads_script.h"
#include "ads/ads_types.h"
#include "ads/custom_ads.h"
#include "ads/google_mobile_ads_demo_script.h"
#include "game/game_types.h"
#include "game/global_values.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/services/adnet.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_system.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;

inline void registerTypesOnce() {
    static const bool done = [] {
        th::registerEngineTypes();
        registerGameTypes();
        registerAdsTypes();
        th::Resources::setRoots({TH_CONTENT_DIR, TH_GENERATED_DIR});
        return true;
    }();
    (void)done;
}

// The process-wide advert state back at its values at app start.
inline void resetAdState() {
    Ads_Script::Banner_Shown = false;
    Ads_Script::Interstitial_Shown = false;
    Ads_Script::Reward_Video_Shown = false;
    Ads_Script::DontShowOnLoad1 = false;
    Ads_Script::DontShowOnLoad2 = true;
    GlobalValues::adsActive = false;
    GlobalValues::bannerID1 = GlobalValues::bannerID2 = GlobalValues::interstitialID = GlobalValues::videoID =
        GlobalValues::nativeID = "";
    CustomAds::ads_intialised = false;
    CustomAds::currentAdIndex = 0;
}

struct AdWorld {
    explicit AdWorld(th::AdSettings settings = {}) : network(std::move(settings)) {
        registerTypesOnce();
        resetAdState();
        world.setService<th::AdNetwork>(&network);
        th::installStore(world, store);
        input.install(world);
        ui.install(world);
    }
    ~AdWorld() { th::uninstallStore(world); }
    AdWorld(const AdWorld&) = delete;
    AdWorld& operator=(const AdWorld&) = delete;

    // Declared first: it outlives the world, as the app's network does.
    th::AdNetwork network;
    th::Store store = th::Store::openInMemory();
    th::World world;
    th::Input input;
    th::UiSystem ui;

    // The advert object template, as a hidden storage object, and the creator at the top of the scene.
    th::Node* addCreator() {
        th::Node* tmpl = world.createStorageNode("Ad Object");
        auto* scheduler = tmpl->addComponent<Ads_Script>();
        scheduler->ads = tmpl->addComponent<GoogleMobileAdsDemoScript>();
        th::Node* creator = world.createNode("Ads Creator");
        creator->addComponent<Ads>()->myAds = tmpl;
        return creator;
    }

    // One frame as the app runs it: the network first, then the world.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            network.update(kFrame);
            world.frame(kFrame);
        }
    }
    double now() const { return world.time().time; }
    void runUntil(double t) {
        while (now() < t) step();
    }

    th::Node* adObject() const { return world.findNode("Ads"); }
    GoogleMobileAdsDemoScript* wrapper() const {
        th::Node* n = adObject();
        return n ? n->getComponent<GoogleMobileAdsDemoScript>() : nullptr;
    }
    Ads_Script* scheduler() const {
        th::Node* n = adObject();
        return n ? n->getComponent<Ads_Script>() : nullptr;
    }
    int countNamed(const std::string& name) const {
        int count = 0;
        world.forEachNode([&](th::Node& n) {
            count += n.name() == name;
            return true;
        });
        return count;
    }
};

// A full-screen advert and banner network whose three kinds fill (or not) as asked.
inline th::AdSettings fills(double banner, double interstitial, double video) {
    th::AdSettings s;
    s.banner.fillRate = banner;
    s.interstitial.fillRate = interstitial;
    s.rewardedVideo.fillRate = video;
    return s;
}

inline std::string textOf(const th::Node* n) {
    const auto* t = n ? n->getComponent<th::Text>() : nullptr;
    return t ? t->text() : std::string("(no label)");
}

}  // namespace game::test
