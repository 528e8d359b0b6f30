/*
 * Ties an image's visibility and alpha to its label's, frame by frame.
 */
#include "game/prompt_backdrop.h"

#include "platform/widgets/graphic.h"

namespace game {

TH_DEFINE_TYPE(PromptBackdrop) { t.field("label", &PromptBackdrop::label); }

void PromptBackdrop::start() {
    image_ = node()->getComponent<th::UiImage>();
    if (!label) label = node()->getComponentInChildren<th::Text>(true);
    // Kept as the base because lateUpdate overwrites the image's alpha; scaling that result again
    // would compound the fade.
    if (image_) alpha_ = image_->color().a;
}

void PromptBackdrop::lateUpdate() {
    th::UiImage* image = image_.get();
    th::Text* words = label.get();
    if (!image || !words) return;
    float a = words->color().a;
    image->setEnabled(!words->text().empty() && a > 0);
    th::Color c = image->color();
    // A base of 0.6 behind words at 0.5 gives 0.3; an unchanged alpha is not set again.
    if (c.a != alpha_ * a) image->setColor({c.r, c.g, c.b, alpha_ * a});
}

}  // namespace game
