#pragma once
// Base of components that ask for a full-screen advert: a message by name to the object named "Ads".
#include "platform/core/world.h"

namespace game {

class AdsCalling : public th::Component {
    TH_COMPONENT(AdsCalling, th::Component)
public:
    void GoogleInterstitialAds();
    void GoogleVideoAd();
};

}  // namespace game
