#pragma once

namespace game {

// Registers every component type of the game with the engine's reflection.
void registerGameTypes();

}  // namespace game
