#pragma once
// A debug aid: draws a line through the first six children of graphPoints. No part in the game flow.
#include "game/ads_calling.h"

namespace th {
class LineRenderer;
}

namespace game {

class AdsTesting : public AdsCalling {
    TH_COMPONENT(AdsTesting, AdsCalling)
public:
    th::Ref<th::LineRenderer> graphLine;  // (scene)
    th::Ref<th::Node> graphPoints;        // (scene) at least six children

    static constexpr int kPoints = 6;

    void start() override;
};

}  // namespace game
