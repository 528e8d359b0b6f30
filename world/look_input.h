#pragma once
// The look rotation of the last view update (x = pitch change, y = yaw change, degrees), which a
// carried furniture ghost and a bucket being placed follow: the first-person controller's published
// rotation, behind one accessor so world objects read it in one place.
#include "player/first_person_controller.h"

namespace game {

inline th::Vec2 lookRotation() { return FirstPersonController::rotations; }
// For tests and the automation console: what the next steering step reads.
inline void setLookRotation(th::Vec2 r) { FirstPersonController::rotations = r; }

}  // namespace game
