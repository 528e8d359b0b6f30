#pragma once
// The look rotation of the last view update (x = pitch change, y = yaw change, degrees), which a
// carried furniture ghost and a bucket being placed follow. It is the first-person controller's
// published rotation; kept behind this accessor so world objects do not depend on the player module.
#include "platform/core/math.h"

namespace game {

struct LookInput {
    static inline th::Vec2 rotations{0.0f};
};

inline th::Vec2 lookRotation() { return LookInput::rotations; }
inline void setLookRotation(th::Vec2 r) { LookInput::rotations = r; }

}  // namespace game
