/*
 * Gathers the registrations of the world components in one call, so the engine learns of them
 * together.
 */
#include "world/world_types.h"

#include "world/doors.h"
#include "world/moveable_script.h"
#include "world/props.h"

namespace game {

void registerWorldTypes() {
    th::registerType<moveableScript>();
    th::registerType<DoorScript>();
    th::registerType<RoomDetector>();
    th::registerType<BucketScript>();
    th::registerType<Rotate>();
    th::registerType<EyeBlinking>();
}

}  // namespace game
