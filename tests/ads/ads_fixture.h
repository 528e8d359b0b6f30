#pragma once
// A world with a local advert network of its own (so each test sets its own load delays and fill
// rates), an in-memory store and the UI services, plus the advert creator and a template like
// content/prefabs/Ad Object.json.
#include <string>

#include "ads/ads.h"
#include "ads/ads_script.h"
#include "ads/custom_ads.h"
#include "ads/google_mobile_ads_demo_script.h"
#include "game/global_values.h"
#include "platform/core/log.h"
#include "platform/services/adnet.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "tests/fixture/scene_test.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;

// The network, ahead of the world: it outlives the world, as the app's network does.
struct AdNetworkHolder {
    explicit AdNetworkHolder(th::AdSettings settings) : network(std::move(settings)) {}
    th::AdNetwork network;
};

struct AdWorld : AppState, AdNetworkHolder, TestWorld {
    explicit AdWorld(th::AdSettings settings = {})
        : AdNetworkHolder(std::move(settings)), TestWorld(store, kFrame, &audio) {
        world.setService<th::AdNetwork>(&network);
    }

    // The advert object template, as a hidden storage object, and the creator at the top of the scene.
    th::Node* addCreator() {
        th::Node* tmpl = world.createStorageNode("Ad Object");
        auto* scheduler = tmpl->addComponent<Ads_Script>();
        scheduler->ads = tmpl->addComponent<GoogleMobileAdsDemoScript>();
        th::Node* creator = world.createNode("Ads Creator");
        creator->addComponent<Ads>()->myAds = tmpl;
        return creator;
    }

    double now() const { return world.time().time; }
    void runUntil(double t) {
        while (now() < t) frame();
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

protected:
    // A frame as the app runs it: the network first, then the world.
    void beforeFrame(double seconds) override { network.update(seconds); }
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
