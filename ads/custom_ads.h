#pragma once
// The six cross-promotion tiles. Each tile's object name holds the promo number it shows; a press opens
// that app's store page, moves the app to the back of the stored display order and puts the next app
// of the order on the tile.
#include <map>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace th {
class Store;
}

namespace game {

class CustomAds : public th::Component {
    TH_COMPONENT(CustomAds, th::Component)
public:
    std::vector<std::string> appUrls;      // package ids; the promo number of an app is its index
    std::map<int, int> DisplayAdsIndex;    // promo numbers placed on a tile since start, each to itself
    std::vector<int> AdsSequence;          // the display order, position 0 first
    static inline int currentAdIndex = 0;  // the cursor: position of the next app to place
    static inline bool ads_intialised = false;
    th::Ref<th::Node> Ad_Holder1, Ad_Holder2, Ad_Holder3, Ad_Holder4, Ad_Holder5, Ad_Holder6;  // (scene)

    static constexpr const char* kStoreUrlPrefix = "market://details?id=";

    void awake() override;
    void start() override;

    void ResetSequenceOfAds();
    void updateAdsSequence();
    void setSequenceOfAds();
    int RandomAdsIndex();  // the app at the cursor; walks the order, no chance involved
    void swapAdsValues(int old_Ad_Id);
    void switchAds(th::Node* Holder);
    void openAppUrl(int id);
    void AssignListnersToHolders();

    // "Promos/" + n + "Ad".
    static std::string promoPicture(int n);

private:
    th::Store* store() const;
    std::vector<th::Node*> holders() const;
};

}  // namespace game
