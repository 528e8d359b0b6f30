#pragma once
// The advert scheduler on the persistent advert object, and its process-wide flags. At its start it
// requests an interstitial, requests banner 1 after 0.5 s and shows it after 1 s; each frame it asks
// for a new interstitial or rewarded video once the last one has been shown and closed.
#include "platform/core/world.h"

namespace game {

class GoogleMobileAdsDemoScript;

class Ads_Script : public th::Component {
    TH_COMPONENT(Ads_Script, th::Component)
public:
    static inline bool Banner_Shown = false;        // a banner has been shown this run (never cleared)
    static inline bool Interstitial_Shown = false;  // an interstitial closed: request a new one
    static inline bool Reward_Video_Shown = false;  // a rewarded video closed: request a new one
    static inline bool DontShowOnLoad1 = false;     // banner 1 is hidden the moment it loads
    static inline bool DontShowOnLoad2 = true;      // banner 2 likewise

    // The wrapper on the same object (scene); found there when the scene leaves it empty.
    th::Ref<GoogleMobileAdsDemoScript> ads;

    void awake() override;
    void start() override;
    void update() override;

    void Show_Interstitial_Ads();
    void Show_Video_Ads();
    void RequestBanner1();
    void RequestBanner2();
    void ShowBanner1();
    void ShowBanner2();
    void HideBanner1();  // Banner_Shown does not change
    void HideBanner2();
    bool IsInterReady() const;
    bool IsVideoAdReady() const;
    void ShowFullScreenAd();  // the interstitial if it has loaded, else the rewarded video
};

}  // namespace game
