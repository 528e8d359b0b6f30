/*
 * Turns two requests for an advert into messages by method name, through one shared helper.
 * Without a receiver, a request ends in a log line.
 */
#include "game/ads_calling.h"

#include "platform/core/log.h"

namespace game {

TH_DEFINE_TYPE(AdsCalling) {
    t.method("GoogleInterstitialAds", &AdsCalling::GoogleInterstitialAds)
        .method("GoogleVideoAd", &AdsCalling::GoogleVideoAd);
}

namespace {
void messageAds(th::World& w, const char* method) {
    // Looked up at each call, so no pointer to the node is kept between requests.
    th::Node* ads = w.findNode("Ads");
    if (!ads) {
        th::Log::info("No Ad Object Found");
        return;
    }
    w.sendMessage(*ads, method);
}
}  // namespace

void AdsCalling::GoogleInterstitialAds() { messageAds(world(), "Show_Interstitial_Ads"); }
void AdsCalling::GoogleVideoAd() { messageAds(world(), "Show_Video_Ads"); }

}  // namespace game
