/*
 * Rotates promoted apps over six tiles. awake loads the package ids; start reads the stored order
 * into AdsSequence, whose entries are indices into appUrls, and deals an app to each tile through
 * switchAds, which each later press runs again. AdsSequence and the cursor currentAdIndex must
 * change together, or an app would be skipped. A tile's node name is part of the state, as it
 * tells which app the tile shows.
 */
#include "ads/custom_ads.h"

#include <algorithm>
#include <charconv>

#include "ads/promo_apps.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/services/resources.h"
#include "platform/services/url_opener.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "progress/keys.h"

namespace game {

TH_DEFINE_TYPE(CustomAds) {
    using C = CustomAds;
    t.field("appUrls", &C::appUrls)
        .field("AdsSequence", &C::AdsSequence)
        .staticField("currentAdIndex", &C::currentAdIndex)
        .staticField("ads_intialised", &C::ads_intialised)
        .field("Ad_Holder1", &C::Ad_Holder1)
        .field("Ad_Holder2", &C::Ad_Holder2)
        .field("Ad_Holder3", &C::Ad_Holder3)
        .field("Ad_Holder4", &C::Ad_Holder4)
        .field("Ad_Holder5", &C::Ad_Holder5)
        .field("Ad_Holder6", &C::Ad_Holder6)
        .method("ResetSequenceOfAds", &C::ResetSequenceOfAds)
        .method("updateAdsSequence", &C::updateAdsSequence)
        .method("setSequenceOfAds", &C::setSequenceOfAds)
        .method("RandomAdsIndex", &C::RandomAdsIndex)
        .method("swapAdsValues", &C::swapAdsValues)
        .method("switchAds", &C::switchAds)
        .method("openAppUrl", &C::openAppUrl)
        .method("AssignListnersToHolders", &C::AssignListnersToHolders);
}

namespace {
// The whole name as a decimal integer ("-1", "12"); false for anything else.
bool parseNumber(const std::string& s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // Comparing p with end refuses trailing text such as "12a"; ec refuses text without digits and
    // numbers too large for an int.
    return ec == std::errc() && p == end && !s.empty();
}
}  // namespace

std::string CustomAds::promoPicture(int n) { return "Promos/" + std::to_string(n) + "Ad"; }

th::Store* CustomAds::store() const { return world().service<th::Store>(); }

// Entries may be null, so callers check them. The order here is the order in which start deals
// apps to the tiles.
std::vector<th::Node*> CustomAds::holders() const {
    return {Ad_Holder1.get(), Ad_Holder2.get(), Ad_Holder3.get(),
            Ad_Holder4.get(), Ad_Holder5.get(), Ad_Holder6.get()};
}

void CustomAds::awake() {
    // The flag is shared by all instances, so only the first one of a run can be kept across
    // loads.
    if (!ads_intialised) {
        ads_intialised = true;
        // Keeping an object keeps its whole root: only a root is kept, so the first tiles never drag
        // their scene's interface (and its controller) into the next scene.
        if (!node()->parent())
            world().keepAcrossLoads(node());
        else
            th::Log::info("CustomAds on " + node()->path() + " stays with its scene (not a scene root)");
    }
    // Appended, so ids already set in the scene keep the lower numbers. An app's index here is
    // also what the store keeps and what its picture is named after, so reordering the list
    // changes what a saved order means.
    for (auto& id : loadPromoApps(promoAppsFile())) appUrls.push_back(std::move(id));
    th::Log::info(std::to_string(appUrls.size()) + " Apps");
}

void CustomAds::start() {
    // The stored 1 marks the starting order as written, so later runs keep the order that presses
    // have made.
    if (th::Store* s = store(); s && s->getInt(progress::kLatestAds1) == 0) {
        s->setInt(progress::kLatestAds1, 1);
        ResetSequenceOfAds();
    }
    // The cursor is static and may hold a value from an earlier instance. Both it and the sequence
    // must be ready before switchAds draws from them.
    currentAdIndex = 0;
    updateAdsSequence();
    AssignListnersToHolders();
    // A tile's scene name must be a number, but not one already dealt to an earlier tile in this
    // pass, or switchAds would take the call for a press. A name of -1 fits, as it is never dealt.
    for (th::Node* holder : holders()) switchAds(holder);
}

void CustomAds::ResetSequenceOfAds() {
    th::Store* s = store();
    if (!s) return;
    for (int i = 0; i < int(appUrls.size()); ++i) s->setInt(progress::adsIndexKey(i), i);
}

void CustomAds::updateAdsSequence() {
    const int count = int(appUrls.size());
    const th::Store* s = store();
    AdsSequence.assign(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const std::string key = progress::adsIndexKey(i);
        // A position without a stored value takes its own index, so new apps join at the end: a
        // stored 1, 0, 2 with five apps gives 1, 0, 2, 3, 4.
        AdsSequence[std::size_t(i)] = s && s->hasKey(key) ? s->getInt(key) : i;
    }
    // A stored order that is not a permutation of the promo numbers (a damaged save, a shorter list
    // of apps) is mended: its valid numbers keep their first places, the missing ones follow.
    std::vector<bool> placed(std::size_t(count), false);
    std::vector<int> mended;
    mended.reserve(std::size_t(count));
    // With four apps and a stored 2, 2, 7, 0, this pass keeps 2 and 0, and the loop further down
    // adds 1 and 3, giving 2, 0, 1, 3.
    for (int n : AdsSequence)
        if (n >= 0 && n < count && !placed[std::size_t(n)])
            placed[std::size_t(n)] = true, mended.push_back(n);
    // The kept numbers are distinct and in range, so having count of them already proves a
    // permutation.
    if (int(mended.size()) == count) return;
    for (int n = 0; n < count; ++n)
        if (!placed[std::size_t(n)]) mended.push_back(n);
    th::Log::warn("CustomAds: the stored promotion order was not a permutation of 0.." +
                  std::to_string(count - 1) + "; mended");
    AdsSequence = std::move(mended);
    // Written back, so the next start reads a valid order.
    setSequenceOfAds();
}

// Writes each position of the present order; keys beyond its length, left by a longer list, stay
// as they are.
void CustomAds::setSequenceOfAds() {
    th::Store* s = store();
    if (!s) return;
    for (std::size_t i = 0; i < AdsSequence.size(); ++i)
        s->setInt(progress::adsIndexKey(int(i)), AdsSequence[i]);
}

int CustomAds::RandomAdsIndex() {
    const int count = int(AdsSequence.size());
    if (count == 0) return -1;
    // The cursor can be out of range for this list, since it is static and also exposed as a
    // field.
    if (currentAdIndex < 0 || currentAdIndex >= count) currentAdIndex = 0;
    const int n = AdsSequence[std::size_t(currentAdIndex)];
    // Wraps round: with three apps, a cursor at 2 returns the last one and goes to 0. With fewer
    // than six apps, some tiles therefore show the same app.
    if (++currentAdIndex == count) currentAdIndex = 0;
    return n;
}

// Taking the app out moves each later one down a position, which is why switchAds corrects the
// cursor before calling this. An unknown number leaves the order alone.
void CustomAds::swapAdsValues(int old_Ad_Id) {
    auto it = std::find(AdsSequence.begin(), AdsSequence.end(), old_Ad_Id);
    if (it == AdsSequence.end()) return;
    AdsSequence.erase(it);
    AdsSequence.push_back(old_Ad_Id);
    setSequenceOfAds();
}

void CustomAds::switchAds(th::Node* Holder) {
    if (!Holder) {
        th::Log::error("CustomAds on " + node()->path() + ": a tile is missing");
        return;
    }
    int k = 0;
    if (!parseNumber(Holder->name(), k)) {
        th::Log::error("CustomAds: tile " + Holder->path() + " is not named with a number; ignored");
        return;
    }
    if (DisplayAdsIndex.contains(k)) {  // the tile shows app k: this is a press
        openAppUrl(k);
        // With apps 0 to 7 in order and the cursor at 6, a press on app 2 lowers the cursor to 5.
        // The order becomes 0, 1, 3, 4, 5, 6, 7, 2, where position 5 is app 6, the one that was
        // next before.
        const auto p = std::find(AdsSequence.begin(), AdsSequence.end(), k) - AdsSequence.begin();
        if (p < currentAdIndex) --currentAdIndex;  // still the same next app once k is taken out
        swapAdsValues(k);
    }
    const int n = RandomAdsIndex();
    if (n < 0) return;
    // The name and the map entry are set together, so that the next press on this tile is
    // recognised as one.
    Holder->setName(std::to_string(n));
    DisplayAdsIndex[n] = n;
    if (auto* image = Holder->getComponent<th::UiImage>()) {
        const std::string picture = promoPicture(n);
        // Without a picture the sprite is emptied, or the tile would go on showing the app it had
        // before.
        if (th::Resources::findQuiet(picture, {".png"}))
            image->setSprite(th::ResourceRef<th::Texture>(picture));
        else
            image->setSprite({});
    }
}

// A refused number is only logged; switchAds still moves on to the next app.
void CustomAds::openAppUrl(int id) {
    if (id < 0 || id >= int(appUrls.size()) || appUrls[std::size_t(id)].empty()) {
        th::Log::error("CustomAds: no store page for promo number " + std::to_string(id));
        return;
    }
    th::UrlOpener::open(kStoreUrlPrefix + appUrls[std::size_t(id)]);
}

// Run this once per instance: a second listener on a button would make one press switch the tile
// twice. The listener holds Refs and looks them up when pressed, so it does not rely on this
// component still being there.
void CustomAds::AssignListnersToHolders() {
    th::Ref<CustomAds> self(this);
    for (th::Node* holder : holders()) {
        if (!holder) continue;  // reported when the tile is switched
        auto* button = holder->getComponent<th::Button>();
        if (!button) {
            th::Log::error("CustomAds: tile " + holder->path() + " has no Button");
            continue;
        }
        button->addListener([self, tile = th::Ref<th::Node>(holder)] {
            if (auto* s = self.get()) s->switchAds(tile.get());
        });
    }
}

}  // namespace game
