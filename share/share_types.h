#pragma once

namespace game {

// Registers the component types of screenshot sharing (Test).
void registerShareTypes();

}  // namespace game
