#pragma once
// The creator of the advert object: the first time a scene holding it starts in a run of the app, it
// makes one copy of the advert object template, named "Ads", which then survives scene loads.
#include "platform/core/world.h"

namespace th {
struct AdSettings;
}

namespace game {

class Ads : public th::Component {
    TH_COMPONENT(Ads, th::Component)
public:
    th::Ref<th::Node> myAds;  // the advert object template (scene): Ads_Script and GoogleMobileAdsDemoScript

    void start() override;
};

// GlobalValues' advert unit identifiers from the advert settings; banner 2 uses banner 1's unit.
void setAdUnits(const th::AdSettings& settings);

}  // namespace game
