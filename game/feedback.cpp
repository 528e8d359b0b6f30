/*
 * Builds the effects layer once and then drives it by ages. A negative age means idle;
 * taskFinished and houseFinished set ages to 0 and call wake, update adds the frame time, and an
 * effect that ends goes back to -1. When nothing is left running, update switches the component
 * off. Popups and confetti are fixed pools whose nodes are shown and hidden, not remade. build has
 * to come first, since the other calls work on the pieces it makes.
 */
#include "game/feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "game/code_ui.h"
#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/ui_rect.h"

namespace game {

TH_DEFINE_TYPE(FeedbackFx) { t.field("reduceMotion", &FeedbackFx::reduceMotion); }

namespace {

using th::Color;
using th::Vec2;
using th::Vec3;

constexpr Color kGold{1.0f, 0.8f, 0.2f, 1};
using ui::kInk;
using ui::kPanel;
constexpr Color kGreen = ui::kConfirm;
constexpr Color kRingTrack{0.1f, 0.12f, 0.16f, 0.45f};
constexpr Color kRingLit{0.55f, 0.9f, 1.0f, 1};
constexpr float kRise = 90;  // UI units the "+10" climbs over its life

th::UiImage* image(Node* n, Color c, const char* sprite, float border = 0) {
    auto* img = ui::image(n, c, sprite, border);
    img->setRaycastTarget(false);  // effects never take a touch meant for the game
    return img;
}

th::Text* label(Node* parent, const char* name, Vec2 pos, Vec2 size, float fontSize, Color c) {
    return ui::label(parent, name, pos, size, fontSize, c, th::TextAlign::MiddleCenter, true);
}

void setAlpha(th::Graphic* g, float a) {
    Color c = g->color();
    c.a = a;
    g->setColor(c);
}

}  // namespace

void FeedbackFx::build(rayCastSript& controller) {
    controller_ = &controller;
    Node* root = node();
    root->addComponent<th::Canvas>()->sortOrder = 10;  // over the HUD, under dialogs and adverts
    Node* canvas = th::createUiNode(*root, "Effects", {640, 360}, {1280, 720});
    if (auto* r = canvas->getComponent<th::UiRect>()) r->anchorMin = {0, 0}, r->anchorMax = {1, 1};
    canvas_ = canvas;

    // The aim dot: white on a dark ring, readable on any wall whatever the player's colour vision.
    Node* aim = th::createUiNode(*canvas, "Aim Dot", {0, 0}, {14, 14});
    image(aim, {0.1f, 0.12f, 0.16f, 0.55f}, "Sprites/Circle");
    // 8 units of white on a disc of 14 leave a dark rim 3 units wide.
    image(th::createUiNode(*aim, "Dot", {0, 0}, {8, 8}), Color::white(), "Sprites/Circle");
    // The mopping ring: dots round the aim dot that light one by one, clockwise from the top, as the
    // patch fades; unlit ones stay as a faint track, so the whole ring reads from the first moment.
    Node* ring = th::createUiNode(*aim, "Ring", {0, 0}, {72, 72});
    for (std::size_t i = 0; i < kRingDots; ++i) {
        const float a = 6.2831853f * float(i) / float(kRingDots);
        // Sine for x and cosine for y put dot 0 at (0, 30), the top, and dot 5, a quarter turn on,
        // at (30, 0).
        Node* dot = th::createUiNode(*ring, "Dot", {30 * std::sin(a), 30 * std::cos(a)}, {8, 8});
        ringDots_[i] = image(dot, kRingTrack, "Sprites/Circle");
    }
    ring->setActive(false);
    ring_ = ring;
    // Has to match aimShown_, which starts false: showAim returns early when the flag already
    // agrees. The ring is a child of this node, so hiding the aim dot hides the ring too.
    aim->setActive(false);
    aim_ = aim;

    for (std::size_t i = 0; i < kPopups; ++i) {
        // A dark copy a little below and right keeps the gold legible on pale floors.
        Popup& p = popups_[i];
        Node* n = th::createUiNode(*canvas, "Reward", {0, 0}, {160, 60});
        p.shadow = label(n, "Shadow", {2, -3}, {160, 60}, 44, {0.1f, 0.08f, 0.02f, 0.6f});
        p.label = label(n, "Label", {0, 0}, {160, 60}, 44, kGold);
        p.node = n;
        n->setActive(false);
    }

    // Confetti: coloured slips behind the card, each colour also a different shape.
    constexpr Color kColours[] = {{0.93f, 0.39f, 0.32f, 1},
                                  {0.25f, 0.65f, 0.84f, 1},
                                  {1.0f, 0.8f, 0.2f, 1},
                                  {0.35f, 0.76f, 0.45f, 1},
                                  {0.62f, 0.45f, 0.85f, 1}};
    constexpr Vec2 kShapes[] = {{22, 12}, {16, 16}, {24, 9}, {12, 20}, {18, 18}};
    for (std::size_t i = 0; i < kConfetti; ++i) {
        // Both tables have five entries and share the index, so colour and shape stay paired:
        // piece 7 takes entry 2 of each.
        Node* n = th::createUiNode(*canvas, "Confetti", {0, 0}, kShapes[i % 5]);
        image(n, kColours[i % 5], nullptr);
        n->setActive(false);
        confetti_[i].node = n;
    }

    Node* card = th::createUiNode(*canvas, "House Clean", {0, 40}, {560, 280});
    image(card, kPanel, "Sprites/Panel", 32);
    image(th::createUiNode(*card, "Check", {0, 88}, {72, 72}), kGreen, "Sprites/Check");
    label(card, "Title", {0, 18}, {520, 70}, 54, kInk)->setText("House clean!");
    cardCoins_ = label(card, "Coins", {0, -50}, {520, 50}, 32, kInk);
    cardTime_ = label(card, "Time", {0, -100}, {520, 44}, 28, kInk);
    card->setActive(false);
    card_ = card;

    // The task bar's count, over its fill.
    if (controller.scrollView)
        if (Node* bar = controller.scrollView->child(0)) {
            // Without a scroll view or its first child this reference stays empty, and
            // showTaskCount then does nothing.
            taskCount_ = label(bar, "Count", {0, 0}, {300, 26}, 20, kInk);
        }
    setEnabled(false);
}

void FeedbackFx::wake() {
    if (!enabled()) setEnabled(true);
}

bool FeedbackFx::animating() const {
    if (countAge_ >= 0 || cardAge_ >= 0 || confettiLive_ > 0) return true;
    return std::any_of(popups_.begin(), popups_.end(), [](const Popup& p) { return p.age >= 0; });
}

bool FeedbackFx::cardShown() const { return cardAge_ >= 0; }

void FeedbackFx::setCoinText(int v) {
    // Recorded even when there is no Cash label, so shownCoins() still tells the balance.
    shownCoins_ = v;
    if (controller_ && controller_->Cash) controller_->Cash->setText(std::to_string(v));
}

void FeedbackFx::showCoins(int coins) {
    countAge_ = -1;
    countFrom_ = countTo_ = coins;
    setCoinText(coins);
}

void FeedbackFx::showAim(bool on) {
    if (on == aimShown_) return;
    aimShown_ = on;
    if (Node* a = aim_.get()) a->setActive(on);
}

void FeedbackFx::showWipe(float alpha) {
    // Alpha 1 gives 0 and kCleanAlpha gives 1. At 0.65 it is 0.35 / 0.7 = 0.5, so 10 of the 20
    // dots are lit.
    const float fill = std::clamp((1 - alpha) / (1 - kCleanAlpha), 0.0f, 1.0f);
    const auto lit = std::size_t(std::lround(fill * float(kRingDots)));
    if (!ringShown_) {
        ringShown_ = true;
        // A count of 21 cannot come from the sum above, so it marks the dots' colours as unknown.
        // They still carry those of the last wipe.
        ringLit_ = kRingDots + 1;  // every dot is set below
        if (Node* r = ring_.get()) r->setActive(true);
    }
    if (lit == ringLit_) return;
    // Only the dots that change: the fade steps forty times a second.
    for (std::size_t i = 0; i < kRingDots; ++i) {
        const bool on = i < lit;
        // From 8 lit dots to 10, just dots 8 and 9 are set.
        if (ringLit_ <= kRingDots && on == (i < ringLit_)) continue;
        if (auto* d = ringDots_[i].get()) d->setColor(on ? kRingLit : kRingTrack);
    }
    ringLit_ = lit;
}

void FeedbackFx::endWipe() {
    if (!ringShown_) return;
    ringShown_ = false;
    if (Node* r = ring_.get()) r->setActive(false);
}

void FeedbackFx::showTaskCount(int done, int total) {
    if (auto* t = taskCount_.get()) t->setText(std::to_string(done) + " / " + std::to_string(total));
}

void FeedbackFx::pulse(Node* n) {
    if (!n || reduceMotion) return;
    auto* tweens = world().service<th::Tweens>();
    if (!tweens) return;
    // The second tween waits out the 0.12 s of the first, then springs back. It ends at scale 1
    // whatever the scale was before, so the node's rest scale has to be 1.
    tweens->scale(n, Vec3(1.12f), 0.12).unscaledTime();
    tweens->scale(n, Vec3(1.0f), 0.3).ease(th::Ease::Spring).delay(0.12).unscaledTime();
}

void FeedbackFx::taskFinished(Vec3 worldPos, int coins, int from, int to) {
    // Slots are taken in turn, and each popup lives equally long, so the next slot is the one
    // started longest ago.
    Popup& p = popups_[nextPopup_];
    nextPopup_ = (nextPopup_ + 1) % kPopups;
    p.world = worldPos;
    p.age = 0;
    const std::string text = "+" + std::to_string(coins);
    for (th::Text* t : {p.label.get(), p.shadow.get()})
        if (t) t->setText(text);
    // The label is not written here; update writes it once the count leaves `from`.
    countFrom_ = shownCoins_ = from;
    countTo_ = to;
    countAge_ = 0;
    if (controller_) {
        pulse(controller_->scrollView.get());
        if (controller_->Cash) pulse(controller_->Cash->node()->parent());
    }
    wake();
    stepPopup(p, 0);  // placed before its first frame is drawn
}

std::string FeedbackFx::clockText(double seconds) {
    // The fraction is dropped: 65.9 shows as 1:05.
    long s = seconds > 0 ? long(seconds) : 0;
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

void FeedbackFx::houseFinished(int coinsEarned, double seconds) {
    if (cardCoins_) cardCoins_->setText("Coins earned: " + std::to_string(coinsEarned));
    if (cardTime_) cardTime_->setText("Time: " + clockText(seconds));
    if (Node* card = card_.get()) {
        card->setActive(true);
        card->setLocalScale(Vec3(reduceMotion ? 1.0f : 0.6f));
        if (auto* tweens = world().service<th::Tweens>(); tweens && !reduceMotion)
            tweens->scale(card, Vec3(1.0f), 0.4).ease(th::Ease::Spring).unscaledTime();
    }
    // Must be set before stepConfetti below, which takes down every piece while this age is
    // negative. A second call restarts the card's full time.
    cardAge_ = 0;
    if (!reduceMotion) {
        // Spread over the top edge by a fixed pattern (the game's random numbers are left alone).
        const auto* screen = world().service<th::Screen>();
        const Vec2 canvas = screen ? screen->space().canvas : th::UiSpace::kReference;
        // The seed must not be 0, as xorshift would then give nothing but zeros. Being fixed, it
        // repeats the same pattern for each house.
        std::uint32_t h = 2463534242u;
        auto next = [&h] {  // xorshift: 0..1
            h ^= h << 13, h ^= h >> 17, h ^= h << 5;
            return float(h % 10000) / 10000.0f;
        };
        for (Confetto& p : confetti_) {
            // With a canvas 720 high the pieces start at y from 380 to 580, so they come in one
            // after another. Braces evaluate from left to right, which keeps the order of the
            // next() calls fixed.
            p.pos = {(next() - 0.5f) * canvas.x, canvas.y / 2 + 20 + next() * 200};
            p.velocity = {(next() - 0.5f) * 120, -(160 + next() * 160)};
            p.spin = (next() - 0.5f) * 720;
            p.angle = next() * 360;
            p.live = true;
            if (Node* n = p.node.get()) n->setActive(true);
        }
        // Set, not added to: pieces still falling from an earlier call were restarted as well.
        confettiLive_ = kConfetti;
        // A step of no time places the pieces before they are drawn.
        stepConfetti(0);
    }
    wake();
}

void FeedbackFx::stepConfetti(double dt) {
    const auto* screen = world().service<th::Screen>();
    const float bottom = -(screen ? screen->space().canvas.y : th::UiSpace::kReference.y) / 2 - 20;
    const float t = float(dt);
    for (Confetto& p : confetti_) {
        if (!p.live) continue;
        Node* n = p.node.get();
        p.pos += p.velocity * t;
        p.angle += p.spin * t;
        // Pieces also go when the card does. The slowest fall 160 units a second, 480 in the
        // card's 3 seconds, too little to cross a canvas 720 high.
        if (!n || p.pos.y < bottom || cardAge_ < 0) {
            p.live = false;
            --confettiLive_;
            if (n) n->setActive(false);
            continue;
        }
        // Sways up to 12 units to either side, about once per turn, as 0.0175 turns degrees into
        // radians.
        n->setLocalPosition({p.pos.x + std::sin(p.angle * 0.0175f) * 12, p.pos.y, 0});
        n->setLocalEuler({0, 0, p.angle});
    }
}

void FeedbackFx::stepPopup(Popup& p, double dt) {
    Node* n = p.node.get();
    if (!n) return;
    p.age += dt;
    if (p.age >= kRiseSeconds) {
        p.age = -1;
        n->setActive(false);
        return;
    }
    // Where the task is on screen now, so the number stays on it as the player turns.
    Node* cam = controller_ ? controller_->mainCamera() : nullptr;
    auto* camera = cam ? cam->getComponent<th::Camera>() : nullptr;
    const auto* screen = world().service<th::Screen>();
    const Vec2 canvas = screen ? screen->space().canvas : th::UiSpace::kReference;
    bool visible = false;
    Vec2 ui{0.0f};
    if (camera) {
        th::Vec4 clip =
            camera->projectionMatrix(canvas.x / canvas.y) * camera->viewMatrix() * th::Vec4(p.world, 1);
        // At or behind the camera w is zero or negative, and the division would fail or mirror the
        // point onto the screen.
        if (clip.w > 1e-3f) {
            Vec2 ndc{clip.x / clip.w, clip.y / clip.w};
            // The limit is 1.2, not 1, so a number whose centre is just past the edge still shows
            // its visible part.
            visible = std::abs(ndc.x) < 1.2f && std::abs(ndc.y) < 1.2f;
            // Half of -1..1 times the canvas: 0.5 across 1280 units is 320 right of the centre.
            ui = (ndc * 0.5f) * canvas;  // from the canvas centre, where the effects' layer is placed
        }
    }
    const float k = float(p.age / kRiseSeconds);
    // The age has already advanced, so a popup out of view runs on and comes back further up, or
    // not at all.
    n->setActive(visible);
    if (!visible) return;
    n->setLocalPosition({ui.x, ui.y + 20 + kRise * k, 0});
    // Full for the first half, then fading out.
    const float a = k < 0.5f ? 1.0f : 1.0f - (k - 0.5f) * 2;
    if (auto* t = p.label.get()) setAlpha(t, a);
    if (auto* t = p.shadow.get()) setAlpha(t, 0.6f * a);
}

void FeedbackFx::update() {
    // Unscaled, so the effects keep their pace when game time is slowed or stopped.
    const double dt = world().time().unscaledDeltaTime;
    for (Popup& p : popups_)
        if (p.age >= 0) stepPopup(p, dt);

    if (countAge_ >= 0) {
        countAge_ += dt;
        // Capped at 1, so a long frame cannot count past the target. From 100 to 110, 0.3 s gives
        // k = 0.5 and shows 105.
        double k = std::min(1.0, countAge_ / kCountSeconds);
        int v = countFrom_ + int(std::lround((countTo_ - countFrom_) * k));
        if (v != shownCoins_) setCoinText(v);
        if (k >= 1) {
            countAge_ = -1;
            // Written once more because the step above skips an unchanged value: with equal `from`
            // and `to` it would never set the label.
            setCoinText(countTo_);
            if (controller_ && controller_->prefs().getInt("Sound") == 1)
                if (Node* cam = controller_->mainCamera())
                    if (auto* source = cam->getComponent<th::AudioSource>())
                        source->playOneShot(th::ResourceRef<th::AudioClip>("Sounds/Click"));
        }
    }

    // Ahead of the confetti step, so that the pieces vanish in the same frame as the card.
    if (cardAge_ >= 0) {
        cardAge_ += dt;
        if (cardAge_ >= kCardSeconds) {
            cardAge_ = -1;
            if (Node* card = card_.get()) card->setActive(false);
        }
    }
    if (confettiLive_ > 0) stepConfetti(dt);
    // Last, when the ages and the confetti count are those after this frame's steps.
    if (!animating()) setEnabled(false);
}

}  // namespace game
