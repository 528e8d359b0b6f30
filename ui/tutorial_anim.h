#pragma once
// The tutorial's gesture hand: cycles its object's image through the gesture sprites.
#include <vector>

#include "platform/core/resource.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"

namespace game {

class TutorialAnim : public th::Component {
    TH_COMPONENT(TutorialAnim, th::Component)
public:
    // Shown in order, 0.2 s each, over and over while enabled. An empty list leaves the image as the
    // scene set it.
    std::vector<th::ResourceRef<th::Texture>> gestureSprites;

    static constexpr double kFrameSeconds = 0.2;

    void onEnable() override;   // starts over at sprite 0
    void onDisable() override;  // the cycling stops

private:
    th::Routine cycle();
};

}  // namespace game
