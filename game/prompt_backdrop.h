#pragma once
// The action prompt's backdrop shows only behind words: the prompt panel is shown whenever prompts are on
// (also with nothing to say), and an empty dark bar in the middle of the view would only be in the way.
#include "platform/core/world.h"

namespace th {
class Text;
class UiImage;
}  // namespace th

namespace game {

class PromptBackdrop : public th::Component {
    TH_COMPONENT(PromptBackdrop, th::Component)
public:
    void start() override;
    void lateUpdate() override;

private:
    th::Ref<th::UiImage> image_;
    th::Ref<th::Text> text_;
};

}  // namespace game
