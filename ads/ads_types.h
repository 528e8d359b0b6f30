#pragma once

namespace game {

// Registers the component types of the adverts: Ads, Ads_Script, GoogleMobileAdsDemoScript,
// AdsTesting and CustomAds.
void registerAdsTypes();

}  // namespace game
