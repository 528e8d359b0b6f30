#pragma once

namespace game {

// Registers the world object components (moveableScript, DoorScript, RoomDetector, BucketScript,
// Rotate, EyeBlinking).
void registerWorldTypes();

}  // namespace game
