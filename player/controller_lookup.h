#pragma once
#include "platform/core/world.h"

namespace game {

class rayCastSript;

// The game controller: the one on the first child of the main camera, else the first in the scene;
// null when the scene has none. Searches the scene, so not for per-frame use.
rayCastSript* findGameController(const th::World& world);

}  // namespace game
