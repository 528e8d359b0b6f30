#pragma once
// The settings panel's "Render scale": the 3D view drawn at 100, 75 or 50 % of the screen's resolution
// (the UI stays sharp), or automatically lowered while frames miss 30 fps. Kept in the save store as
// an int percent under its own key; 0, the value of a missing key, is the automatic mode.
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace th {
class Text;
}

namespace game {

inline constexpr std::string_view kRenderScaleKey = "RenderScale";

// The choices in the order the buttons step through them: 0 is automatic.
inline constexpr int kRenderScaleChoices[] = {50, 75, 100, 0};

// The stored choice (an unknown value reads as automatic) and its label: "Auto", "100%", ...
int storedRenderScale(int stored);
std::string renderScaleLabel(int choice);

class RenderScaleSetting : public th::Component {
    TH_COMPONENT(RenderScaleSetting, th::Component)
public:
    th::Ref<th::Text> label;  // shows the choice

    void start() override;
    void RenderScaleUp();    // 50 % -> 75 % -> 100 % -> Auto
    void RenderScaleDown();  // Auto -> 100 % -> 75 % -> 50 %
    int choice() const { return choice_; }

private:
    void step(int by);
    void apply();  // to the renderer and the label

    int choice_ = 0;
};

}  // namespace game
