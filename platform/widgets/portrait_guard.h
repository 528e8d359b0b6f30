#pragma once
// Holds the game while the screen stands upright: shows its panel (a "turn your phone" screen, drawn
// over everything) and stops the world's time; turned back, it hides the panel and gives time back
// the scale it had. It reads the world's Screen each frame, so it follows a turned phone or a resized
// window at once.
#include "platform/core/node.h"

namespace th {

class PortraitGuard : public Component {
    TH_COMPONENT(PortraitGuard, Component)
public:
    Ref<Node> panel;  // shown while portrait (scene)

    bool holding() const { return holding_; }

    void awake() override;
    void update() override;
    void onDisable() override;

private:
    void hold(bool on);

    bool holding_ = false;
    double heldScale_ = 1;
};

}  // namespace th
