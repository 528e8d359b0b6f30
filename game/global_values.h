#pragma once
// Flags that live for the whole process and survive reloads of the game scene.
#include <string>

#include "platform/core/world.h"

namespace game {

class GlobalValues : public th::Component {
    TH_COMPONENT(GlobalValues, th::Component)
public:
    static inline bool isGameRestart = false;     // the next controller start-up goes straight into play
    static inline bool adsActive = false;         // the persistent advert object exists
    static inline th::Ref<th::Node> cloneobject;  // ghost of the furniture being moved (may be gone)
    static inline th::Ref<th::Node> originalObject;
    // Advert unit identifiers; set from the advert settings at start-up.
    static inline std::string bannerID1, bannerID2, interstitialID, videoID, nativeID;
};

}  // namespace game
