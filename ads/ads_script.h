#pragma once
// The advert scheduler on the persistent advert object, and its process-wide flags.
#include "platform/core/world.h"

namespace game {

class GoogleMobileAdsDemoScript;

class Ads_Script : public th::Component {
    TH_COMPONENT(Ads_Script, th::Component)
public:
    static inline bool Banner_Shown = false;        // a banner has been shown this run (never cleared)
    static inline bool Interstitial_Shown = false;  // an interstitial closed: request a new one
    static inline bool Reward_Video_Shown = false;  // a rewarded video closed: request a new one
    static inline bool DontShowOnLoad1 = false;
    static inline bool DontShowOnLoad2 = true;
};

}  // namespace game
