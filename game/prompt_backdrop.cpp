#include "game/prompt_backdrop.h"

#include "platform/widgets/graphic.h"

namespace game {

TH_DEFINE_TYPE(PromptBackdrop) {}

void PromptBackdrop::start() {
    image_ = node()->getComponent<th::UiImage>();
    text_ = node()->getComponentInChildren<th::Text>(true);
}

void PromptBackdrop::lateUpdate() {
    if (image_ && text_) image_->setEnabled(!text_->text().empty());
}

}  // namespace game
