// The rating prompt: offered on every second play until the player agrees once.
#include <cstdint>

#include "game/ray_cast_sript.h"
#include "platform/services/app_services.h"
#include "platform/services/url_opener.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "progress/keys.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

constexpr std::size_t kStarCount = 5;

// Star i of the panel (child i of child 0 of child 0); null when the panel lacks it.
Node* star(const rayCastSript& c, std::size_t i) { return childOf(childOf(childOf(c.ratePanel, 0), 0), i); }

// Stops the card's opening or closing and every star's pop-in.
void stopRateCardTweens(const rayCastSript& c) {
    auto* tweens = c.world().service<th::Tweens>();
    if (!tweens) return;
    if (c.ratePanel) tweens->cancelAll(c.ratePanel.get());
    for (std::size_t i = 0; i < kStarCount; ++i)
        if (Node* s = star(c, i)) tweens->cancelAll(s);
}

}  // namespace

void rayCastSript::OpanRatePanel() {
    // The count only matters for its parity; at the int limit it stays there instead of overflowing.
    int stored = prefs().getInt(progress::kIsRated);
    int n = stored == INT32_MAX ? stored : stored + 1;
    rateCardOwed = false;
    if (n % 2 == 0 && prefs().getInt(progress::kRated) == 0) PopRateCard();
    prefs().setInt(progress::kIsRated, n);
}

void rayCastSript::PopRateCard() {
    rateCardOwed = false;
    if (!ratePanel) return;
    auto* tweens = tweensFor(*this);
    if (!tweens) return;
    stopRateCardTweens(*this);
    rateCardUp = true;
    tweens->scale(ratePanel.get(), th::Vec3(1.0f), 0.5).ease(th::Ease::Spring).onComplete(node(), "Stars");
}

void rayCastSript::PutRateCardAway() {
    if (!rateCardUp) return;
    stopRateCardTweens(*this);
    if (ratePanel) ratePanel->setLocalScale(th::Vec3(0.0f));
    for (std::size_t i = 0; i < kStarCount; ++i)
        if (Node* s = star(*this, i)) s->setLocalScale(th::Vec3(0.0f));
    rateCardUp = false;
    rateCardOwed = true;
}

void rayCastSript::Stars() {
    auto* tweens = tweensFor(*this);
    if (!tweens) return;
    for (std::size_t i = 0; i < kStarCount; ++i)
        if (Node* s = star(*this, i))
            tweens->scale(s, th::Vec3(1.0f), 0.3).ease(th::Ease::Spring).delay(0.125 * double(i));
}

void rayCastSript::HideRatePanel() {
    ClickSound();
    rateCardUp = false;
    rateCardOwed = false;
    if (!ratePanel) return;
    // The opening and the stars still popping in would undo the closing.
    stopRateCardTweens(*this);
    if (auto* tweens = tweensFor(*this))
        tweens->scale(ratePanel.get(), th::Vec3(0.0f), 0.3).onComplete(node(), "HideStars");
}

void rayCastSript::HideStars() {
    auto* tweens = tweensFor(*this);
    if (!tweens) return;
    for (std::size_t i = 0; i < kStarCount; ++i)
        if (Node* s = star(*this, i)) {
            tweens->cancelAll(s);  // a star's delayed pop-in must not start after this
            tweens->scale(s, th::Vec3(0.0f), 0.1);
        }
}

void rayCastSript::YesGoingForRate() {
    prefs().setInt(progress::kRated, 1);
    th::UrlOpener::open(th::AppServices::storePageUrl());
    HideRatePanel();
}

}  // namespace game
