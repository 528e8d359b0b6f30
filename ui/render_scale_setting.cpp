/*
 * Steps the 3D render scale through a fixed list of choices and keeps the renderer, label and save
 * store in agreement. The start method loads the stored choice, both buttons go through step, and
 * each path ends in apply.
 */
#include "ui/render_scale_setting.h"

#include <algorithm>
#include <iterator>

#include "platform/render/renderer.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"

namespace game {

namespace {
int indexOf(int choice) {
    // A value not in the list gets the last index, so 0 must stay last: a stored 60 gives index 3,
    // automatic.
    auto it = std::find(std::begin(kRenderScaleChoices), std::end(kRenderScaleChoices), choice);
    return it == std::end(kRenderScaleChoices) ? int(std::size(kRenderScaleChoices)) - 1
                                               : int(it - std::begin(kRenderScaleChoices));
}
}  // namespace

int storedRenderScale(int stored) { return kRenderScaleChoices[indexOf(stored)]; }

std::string renderScaleLabel(int choice) { return choice == 0 ? "Auto" : std::to_string(choice) + "%"; }

TH_DEFINE_TYPE(RenderScaleSetting) {
    t.field("label", &RenderScaleSetting::label);
    t.method("RenderScaleUp", &RenderScaleSetting::RenderScaleUp)
        .method("RenderScaleDown", &RenderScaleSetting::RenderScaleDown);
}

void RenderScaleSetting::start() {
    if (auto* store = world().service<th::Store>())
        choice_ = storedRenderScale(store->getInt(kRenderScaleKey));
    apply();
}

void RenderScaleSetting::RenderScaleUp() { step(1); }
void RenderScaleSetting::RenderScaleDown() { step(-1); }

void RenderScaleSetting::step(int by) {
    const int n = int(std::size(kRenderScaleChoices));
    // The ends don't wrap: from 100 (index 2) up gives 3, automatic, and another up clamps 4 back
    // to 3.
    const int i = std::clamp(indexOf(choice_) + by, 0, n - 1);
    choice_ = kRenderScaleChoices[i];
    if (auto* store = world().service<th::Store>()) store->setInt(kRenderScaleKey, choice_);
    apply();
}

void RenderScaleSetting::apply() {
    if (auto* r = world().service<th::Renderer>()) {
        r->settings().autoRenderScale = choice_ == 0;
        // Automatic puts the scale back to 1, so an earlier 0.5 doesn't linger.
        r->settings().renderScale = choice_ == 0 ? 1.0f : float(choice_) / 100.0f;
    }
    if (th::Text* t = label.get()) t->setText(renderScaleLabel(choice_));
}

}  // namespace game
