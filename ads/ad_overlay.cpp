/*
 * Mirrors the advert network's state in widgets: each sync reads the visible banners and the
 * full-screen advert afresh and changes the nodes to match. The constructor builds the canvas, the
 * parent of the banners and a hidden full-screen panel, while banner strips are made on demand and
 * reused. Presses travel the other way, as calls on the network, and their effect is seen when its
 * state is next read. wasOpen_ keeps the last full-screen state seen, so that the panel, its texts
 * and the input hold change only when the advert opens or closes.
 */
#include "ads/ad_overlay.h"

#include <cmath>
#include <string>

#include "game/code_ui.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"

namespace game {
namespace {

using th::Color;
using th::Node;
using th::Vec2;

constexpr Vec2 kScreen{1280.0f, 720.0f};
constexpr Color kStripColor{0.98f, 0.98f, 0.96f, 1};
constexpr Color kBadgeColor{0.98f, 0.76f, 0.18f, 1};
using game::ui::kInk;
constexpr Color kAdBackground{0.12f, 0.15f, 0.24f, 1};
constexpr Color kCloseColor = game::ui::kCancel;

Node* uiNode(Node* parent, const char* name, Vec2 localPos, Vec2 size) {
    return th::createUiNode(*parent, name, localPos, size);
}

// Pass raycast as false for decoration lying over a button, as the badge does, so that it does not
// take the tap meant for the button.
th::UiImage* image(Node* n, Color c, bool raycast = true) {
    auto* img = game::ui::image(n, c);
    img->setRaycastTarget(raycast);
    return img;
}

th::Text* label(Node* parent, const char* name, Vec2 localPos, Vec2 size, const std::string& s,
                float fontSize, Color c, bool bold = false) {
    auto* t = game::ui::label(parent, name, localPos, size, fontSize, c, th::TextAlign::MiddleCenter, bold);
    t->setText(s);
    return t;
}

const char* titleOf(th::AdKind kind) {
    return kind == th::AdKind::RewardedVideo ? "Test rewarded video" : "Test interstitial";
}

}  // namespace

AdOverlay::AdOverlay(Node& owner, th::AdNetwork& network) : world_(owner.world()), network_(network) {
    Node* canvas = owner.world().createNode("Advert Canvas", &owner);
    canvas->setPosition({0, 0, 0});
    canvas->addComponent<th::Canvas>()->sortOrder = kSortOrder;
    // Set before buildFullScreen runs, which hangs its panel on canvas_.
    canvas_ = canvas;
    banners_ = owner.world().createNode("Banners", canvas);  // below the full-screen advert
    buildFullScreen();
}

// wasOpen_ stands for the hold that syncFullScreen took. Without this release, an overlay
// destroyed with an advert up would leave the game without input.
AdOverlay::~AdOverlay() {
    if (wasOpen_)
        if (auto* input = world_.service<th::Input>()) input->holdForOverlay(false);
}

Node* AdOverlay::makeStrip() {
    // The listener captures this index and not a pointer to the Strip, because push_back may move
    // the elements. Strips are never removed, so an index keeps its meaning for the overlay's
    // whole life.
    const std::size_t index = strips_.size();
    Node* n = uiNode(banners_.get(), "Banner", {0, 0}, {320, 50});
    image(n, kStripColor);
    auto* button = n->addComponent<th::Button>();
    // A tap on the strip is a tap on the banner it shows now.
    listeners_.add(*button, [this, index] {
        if (index < strips_.size()) network_.tapBanner(strips_[index].bannerId);
    });
    // The badge must be made before the text label: sync reaches them as child(0) and child(1).
    Node* badge = uiNode(n, "Badge", {0, 0}, {44, 30});
    image(badge, kBadgeColor, false);
    label(badge, "Label", {0, 0}, {44, 30}, "Ad", 18, kInk, true);
    label(n, "Label", {0, 0}, {320, 50}, "Tidyholm test advert", 22, kInk)->setWrap(false);
    strips_.push_back({0, n});
    return n;
}

void AdOverlay::buildFullScreen() {
    Node* ad = uiNode(canvas_.get(), "Full Screen Advert", kScreen * 0.5f, kScreen);
    ad->getComponent<th::UiRect>()->stretchToParent();  // the whole screen, whatever its shape
    image(ad, kAdBackground);
    listeners_.add(*ad->addComponent<th::Button>(), [this] { network_.tapFullScreen(); });
    title_ = label(ad, "Title", {0, 90}, {1000, 90}, "", 56, Color::white(), true);
    body_ = label(ad, "Body", {0, 0}, {1000, 60}, "", 26, {0.8f, 0.85f, 0.95f, 1});
    countdown_ = label(ad, "Countdown", {0, -90}, {600, 60}, "", 32, kBadgeColor, true);

    // From the panel's centre this is (640 - 110, 360 - 60) = (530, 300). The anchor at {1, 1}
    // then ties the button to the top right corner when the screen has another shape.
    Node* close = uiNode(ad, "Close", {kScreen.x * 0.5f - 110, kScreen.y * 0.5f - 60}, {180, 72});
    auto* closeRect = close->getComponent<th::UiRect>();
    closeRect->anchorMin = closeRect->anchorMax = {1, 1};
    closeRect->safeArea = true;
    image(close, kCloseColor);
    listeners_.add(*close->addComponent<th::Button>(), [this] { network_.closeFullScreen(); });
    label(close, "Label", {0, 0}, {180, 72}, "Close", 30, Color::white(), true);
    close_ = close;
    // Starts hidden to agree with wasOpen_ being false, since syncFullScreen calls setActive only
    // on a change.
    ad->setActive(false);
    fullScreen_ = ad;
}

void AdOverlay::sync() {
    if (!canvas_ || !banners_) return;
    std::size_t used = 0;
    for (const th::BannerInfo& b : network_.visibleBanners()) {
        // One new strip is enough here, because used grows by one for each banner.
        if (used == strips_.size()) makeStrip();
        Strip& s = strips_[used++];
        s.bannerId = b.id;
        Node* n = s.node.get();
        if (!n) continue;
        // A 320 x 50 banner becomes 384 x 60, so its centre lies at y = 720 - 30 = 690 at the top,
        // or at 30 at the bottom.
        const Vec2 size = Vec2(float(b.size.width), float(b.size.height)) * kDpToReference;
        const float y = b.position == th::AdPosition::Top ? kScreen.y - size.y * 0.5f : size.y * 0.5f;
        n->setLocalPosition({kScreen.x * 0.5f, y, 0});
        auto* rect = n->getComponent<th::UiRect>();
        rect->size = size;
        rect->anchorMin =
            rect->anchorMax = {0.5f, b.position == th::AdPosition::Top ? 1.0f : 0.0f};  // at its edge
        // For a strip 384 wide the badge is centred at -192 + 30 = -162 and covers -184 to -140.
        // The label, 324 wide and centred at 22, covers -140 to 184, so it begins where the badge
        // ends, at any strip width.
        n->child(0)->setLocalPosition({-size.x * 0.5f + 30, 0, 0});
        n->child(1)->setLocalPosition({22, 0, 0});
        n->child(1)->getComponent<th::UiRect>()->size = {size.x - 60, size.y};
        n->setActive(true);
    }
    // Strips left over from a frame with more banners are hidden and kept for reuse, with their
    // old banner id cleared.
    for (std::size_t i = used; i < strips_.size(); ++i) {
        strips_[i].bannerId = 0;
        if (Node* n = strips_[i].node.get()) n->setActive(false);
    }
    syncFullScreen();
}

// The back key is handled before the network is read, so a close it causes can show in the same
// frame. The key counts only if the advert was already up at the previous sync.
void AdOverlay::syncFullScreen() {
    Node* ad = fullScreen_.get();
    if (!ad) return;
    th::Input* input = world_.service<th::Input>();
    // The back key closes the advert, as it does on a phone; nothing of it reaches the game.
    if (wasOpen_ && input &&
        (input->keyReleasedPastHold("Escape") || input->gamepadReleasedPastHold(th::GamepadButton::B) ||
         input->gamepadReleasedPastHold(th::GamepadButton::Back)))
        network_.closeFullScreen();
    const th::FullScreenAdInfo info = network_.fullScreen();
    if (info.open != wasOpen_) {
        wasOpen_ = info.open;
        ad->setActive(info.open);
        // While it is up, the advert has the input to itself: the game reads nothing.
        if (input) input->holdForOverlay(info.open);
        // Forces the next countdown to be written, even if the new video starts at the very number
        // the last one ended on.
        shownSeconds_ = -1;
        if (info.open) {
            title_->setText(titleOf(info.kind));
            body_->setText("Tidyholm test network  -  " + info.unitId);
            countdown_->setText("");
        }
    }
    if (!info.open || info.kind != th::AdKind::RewardedVideo) return;
    // Whole seconds left, shown as "Reward in 3 s"; 0 once the reward is earned.
    const int seconds = info.rewardEarned ? 0 : int(std::ceil(info.countdownLeft));
    if (seconds == shownSeconds_) return;
    shownSeconds_ = seconds;
    countdown_->setText(info.rewardEarned || seconds == 0 ? std::string("Reward earned")
                                                          : "Reward in " + std::to_string(seconds) + " s");
}

}  // namespace game
