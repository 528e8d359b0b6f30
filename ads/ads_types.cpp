/*
 * Registers the advert component classes with the platform, one call for each; a new component
 * class of this folder needs its own call here.
 */
#include "ads/ads_types.h"

#include "ads/ads.h"
#include "ads/ads_script.h"
#include "ads/ads_testing.h"
#include "ads/custom_ads.h"
#include "ads/google_mobile_ads_demo_script.h"

namespace game {

void registerAdsTypes() {
    th::registerType<Ads>();
    th::registerType<Ads_Script>();
    th::registerType<GoogleMobileAdsDemoScript>();
    th::registerType<AdsTesting>();
    th::registerType<CustomAds>();
}

}  // namespace game
