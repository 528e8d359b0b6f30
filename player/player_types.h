#pragma once

namespace game {

// Registers the player's component types (controller, touch field, joystick, feeder, settings).
void registerPlayerTypes();

}  // namespace game
