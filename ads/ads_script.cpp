/*
 * Decides when adverts are requested and passes scene controls on to the wrapper component. The
 * wrapper's closed handlers set static flags, and update takes each flag and requests the next
 * advert from there, outside the closing event. The DontShowOnLoad flags run the other way: they
 * are set here and read by the wrapper when a banner loads. Without a wrapper the forwarding
 * methods do nothing but keep those flags.
 */
#include "ads/ads_script.h"

#include "ads/google_mobile_ads_demo_script.h"
#include "platform/core/log.h"

namespace game {

// The two readiness queries give a value, so code calls them; scene controls cannot.
TH_DEFINE_TYPE(Ads_Script) {
    t.field("ads", &Ads_Script::ads)
        .staticField("Banner_Shown", &Ads_Script::Banner_Shown)
        .staticField("Interstitial_Shown", &Ads_Script::Interstitial_Shown)
        .staticField("Reward_Video_Shown", &Ads_Script::Reward_Video_Shown)
        .staticField("DontShowOnLoad1", &Ads_Script::DontShowOnLoad1)
        .staticField("DontShowOnLoad2", &Ads_Script::DontShowOnLoad2)
        .method("Show_Interstitial_Ads", &Ads_Script::Show_Interstitial_Ads)
        .method("Show_Video_Ads", &Ads_Script::Show_Video_Ads)
        .method("RequestBanner1", &Ads_Script::RequestBanner1)
        .method("RequestBanner2", &Ads_Script::RequestBanner2)
        .method("ShowBanner1", &Ads_Script::ShowBanner1)
        .method("ShowBanner2", &Ads_Script::ShowBanner2)
        .method("HideBanner1", &Ads_Script::HideBanner1)
        .method("HideBanner2", &Ads_Script::HideBanner2)
        .method("ShowFullScreenAd", &Ads_Script::ShowFullScreenAd);
}

void Ads_Script::awake() {
    if (!ads) ads = node()->getComponent<GoogleMobileAdsDemoScript>();
    if (!ads)
        th::Log::error("Ads_Script on " + node()->path() + ": no GoogleMobileAdsDemoScript; adverts are off");
}

void Ads_Script::start() {
    world().keepAcrossLoads(node());
    if (ads) ads->RequestInterstitial();
    // The request has to come before the show, because the wrapper's ShowBanner1 has no view to
    // show until one was requested. The methods are named by text, so a rename must reach these
    // strings too.
    invoke("RequestBanner1", 0.5);
    invoke("ShowBanner1", 1.0);
}

void Ads_Script::update() {
    if (Interstitial_Shown) {
        // Cleared before the request, so that a close reported during it would raise the flag
        // again and not be lost.
        Interstitial_Shown = false;
        if (ads) ads->RequestInterstitial();
    }
    if (Reward_Video_Shown) {
        Reward_Video_Shown = false;
        if (ads) ads->RequestRewardBasedVideo();
    }
}

void Ads_Script::Show_Interstitial_Ads() {
    if (ads) ads->ShowInterstitial();
}

void Ads_Script::Show_Video_Ads() {
    if (ads) ads->ShowRewardBasedVideo();
}

void Ads_Script::RequestBanner1() {
    if (ads) ads->RequestBanner1();
}

void Ads_Script::RequestBanner2() {
    if (ads) ads->RequestBanner2();
}

void Ads_Script::ShowBanner1() {
    if (ads) ads->ShowBanner1();
    // Also lets a banner that is still loading stay visible when it arrives.
    DontShowOnLoad1 = false;
}

void Ads_Script::ShowBanner2() {
    if (ads) ads->ShowBanner2();
    DontShowOnLoad2 = false;
}

void Ads_Script::HideBanner1() {
    if (ads && ads->bannerView1) ads->bannerView1->hide();
    // The hide above acts on the present view; the flag covers one that is still loading or is
    // requested later.
    DontShowOnLoad1 = true;
}

void Ads_Script::HideBanner2() {
    if (ads && ads->bannerView2) ads->bannerView2->hide();
    DontShowOnLoad2 = true;
}

bool Ads_Script::IsInterReady() const { return ads && ads->isInterReady(); }
bool Ads_Script::IsVideoAdReady() const { return ads && ads->checkIsVideoLoaded(); }

// If neither advert has loaded, nothing opens, as the wrapper's ShowRewardBasedVideo checks for
// itself.
void Ads_Script::ShowFullScreenAd() {
    if (IsInterReady())
        Show_Interstitial_Ads();
    else
        Show_Video_Ads();
}

}  // namespace game
