#pragma once
// Houses are written compactly (content/houses/<Name>.json: rooms on a grid, doors, windows,
// furniture from a catalogue, task objects, buckets and props; docs/houses.md describes the format)
// and expanded into plain scene objects when a scene loads them:
//
//   { "expand": "house", "source": "houses/My House", "id": "myHouse" }
//
// The result is the house root (named after the house, inactive: a template) whose children are the
// rooms. Each room object is named after the room and holds its floor (tag "Floor"), ceiling, walls cut
// around doors and windows (floor, ceiling, walls and windows on layer "Objects", so they stop the view
// ray), its volume ("Volume": a trigger box on layer "Rooms"), furniture, task
// objects (direct children, so parent = room and grandparent = house) and the doors it declares.

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace th {

class SceneFiles;

// Expands one compact house. Throws std::runtime_error naming the house, the room and the item when the
// input is wrong (unknown keys or items, overlaps, doors into nowhere, names that break the save keys).
Json expandHouse(const Json& compact);

// Registers expandHouse under "house". An entry may name its compact file with "source" (a path under
// the content folder, without ".json"); the entry's other keys ("id", "position", ...) override the
// file's.
void installHouseExpander(SceneFiles& files);

// The player's start pose written in a compact house: the point on the floor under the player's feet,
// in house coordinates, and the heading in degrees (0 looks along +z). `given` is false without one.
struct HouseStart {
    Vec3 position{0.0f};
    float yaw = 0;
    bool given = false;
};
HouseStart houseStart(const Json& compact);

}  // namespace th
