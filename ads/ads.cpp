#include "ads/ads.h"

#include "ads/google_mobile_ads_demo_script.h"
#include "game/global_values.h"
#include "platform/core/log.h"
#include "platform/services/adnet_settings.h"

namespace game {

TH_DEFINE_TYPE(Ads) { t.field("myAds", &Ads::myAds); }

void setAdUnits(const th::AdSettings& settings) {
    GlobalValues::bannerID1 = settings.bannerUnit;
    GlobalValues::bannerID2 = settings.bannerUnit;
    GlobalValues::interstitialID = settings.interstitialUnit;
    GlobalValues::videoID = settings.rewardedVideoUnit;
    GlobalValues::nativeID = settings.nativeUnit;
}

void Ads::start() {
    if (GlobalValues::adsActive) return;  // the object made in an earlier scene is still alive
    if (!myAds) {
        th::Log::error("Ads on " + node()->path() +
                       ": no advert object template (myAds); no adverts this run");
        return;
    }
    // The units come from the settings the network was given at start-up, unless set before.
    if (GlobalValues::bannerID1.empty()) setAdUnits(adNetworkOf(world()).settings());
    th::Node* adObject = world().instantiate(*myAds);
    adObject->setName("Ads");
    GlobalValues::adsActive = true;
}

}  // namespace game
