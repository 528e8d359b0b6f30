#pragma once
// The start scene's only component: loads the game scene shortly after launch.
#include "platform/core/world.h"

namespace game {

class HomeScene : public th::Component {
    TH_COMPONENT(HomeScene, th::Component)
public:
    float delay = 0.2f;  // seconds before the game scene loads
    void start() override;
    void LoadScene();
};

}  // namespace game
