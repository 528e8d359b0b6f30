#pragma once
// A backdrop that shows only behind words: its image is drawn while the label has text and is not
// faded out, and fades with it. The action prompt's bar is one (the prompt panel is shown whenever
// prompts are on, also with nothing to say, and an empty dark bar in the middle of the view would
// only be in the way); the strip under the tab screen's at-home note is another.
#include "platform/core/world.h"

namespace th {
class Text;
class UiImage;
}  // namespace th

namespace game {

class PromptBackdrop : public th::Component {
    TH_COMPONENT(PromptBackdrop, th::Component)
public:
    th::Ref<th::Text> label;  // the words it stands behind; the first label below it when not set (scene)

    void start() override;
    void lateUpdate() override;

private:
    th::Ref<th::UiImage> image_;
    float alpha_ = 1;  // the image's own alpha, as the scene set it
};

}  // namespace game
