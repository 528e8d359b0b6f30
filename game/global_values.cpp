/*
 * Publishes process-wide flags, furniture references and advert identifiers to reflection by name.
 */
#include "game/global_values.h"

namespace game {

TH_DEFINE_TYPE(GlobalValues) {
    // These are static members, bound without an instance; a new one needs its own entry here to
    // be found by name.
    t.staticField("isGameRestart", &GlobalValues::isGameRestart)
        .staticField("adsActive", &GlobalValues::adsActive)
        .staticField("cloneobject", &GlobalValues::cloneobject)
        .staticField("originalObject", &GlobalValues::originalObject)
        .staticField("bannerID1", &GlobalValues::bannerID1)
        .staticField("bannerID2", &GlobalValues::bannerID2)
        .staticField("interstitialID", &GlobalValues::interstitialID)
        .staticField("videoID", &GlobalValues::videoID)
        .staticField("nativeID", &GlobalValues::nativeID);
}

}  // namespace game
