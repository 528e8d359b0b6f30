#pragma once
// Houses are written compactly (content/houses/<Name>.json: rooms on a grid, doors, windows,
// furniture pieces from content/furniture, task objects, buckets and props; docs/houses.md describes
// the format) and expanded into plain scene objects when a scene loads them:
//
//   { "expand": "house", "source": "houses/My House", "id": "myHouse" }
//
// The result is the house root (named after the house, inactive: a template) whose children are the
// rooms. Each room object is named after the room and holds its floor (tag "Floor"), ceiling, walls cut
// around doors and windows (floor, ceiling, walls and windows on layer "Objects", so they stop the view
// ray), its volume ("Volume": a trigger box on layer "Rooms"), furniture, task
// objects (direct children, so parent = room and grandparent = house) and the doors it declares.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace th {

class SceneFiles;
namespace house_detail {
class Piece;
}

// The furniture pieces a house may place ("item": "sofa"), each read from its own file
// content/furniture/<kind>.json (docs/houses.md describes the format). Reading checks every piece
// whole: unknown keys, missing parts, bad numbers and names that mean nothing are errors that name the
// file and the field.
class FurnitureCatalogue {
public:
    // Every furniture/<kind>.json of the content folder. Throws std::runtime_error.
    static FurnitureCatalogue load(const SceneFiles& files);
    // One piece from its parsed file; `label` names the file in messages. Throws std::runtime_error.
    void add(const std::string& kind, const Json& piece, const std::string& label);

    std::vector<std::string> kinds() const;
    const house_detail::Piece* find(const std::string& kind) const;

private:
    std::map<std::string, std::shared_ptr<const house_detail::Piece>> pieces_;
};

// Expands one compact house. Throws std::runtime_error naming the house, the room and the item when the
// input is wrong (unknown keys or items, overlaps, doors into nowhere, names that break the save keys).
Json expandHouse(const Json& compact, const FurnitureCatalogue& furniture);

// Registers expandHouse under "house". An entry may name its compact file with "source" (a path under
// the content folder, without ".json"); the entry's other keys ("id", "position", ...) override the
// file's. The furniture catalogue is read from the content folder's furniture/ on the first house.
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
