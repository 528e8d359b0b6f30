#pragma once
// The small vocabulary of primitive parts the house expander builds objects from, and the furniture
// pieces made of them (read from content files by the catalogue in world/houses.h). An item is
// authored in its own space: front towards +z, x to its right. Floor items stand on y = 0 centred on
// the origin; wall items hang with their back at z = 0 and the origin at their centre; ceiling items
// hang down from y = 0.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace th {
class FurnitureCatalogue;  // world/houses.h
}

namespace th::house_detail {

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
};
constexpr Rgba hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}
// "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a] with parts in 0..1; throws std::runtime_error.
Rgba parseColour(const Json& j);
Rgba shade(Rgba c, float factor);  // factor > 1 lightens towards white
Json colourJson(Rgba c);
double round4(double v);
Json vecJson(Vec3 v);

// One material of a mesh renderer.
struct Look {
    Rgba color;
    std::string texture, bump;
    Vec2 tiling{1.0f, 1.0f};
    float smoothness = 0.2f;
    std::optional<Rgba> emission;
};
Look plain(Rgba c, float smoothness = 0.2f);
Look textured(const char* texture, Rgba tint = {}, Vec2 tiling = {1, 1}, const char* bump = "");
Look glowing(Rgba c, Rgba emission);
Json lookJson(const Look& l);
Json rendererJson(const std::string& mesh, const Look& l);

// A mesh (unit primitive scaled to `size`) or, with an empty mesh, an unscaled group of children.
struct Part {
    std::string name;
    std::string mesh;
    Vec3 pos{0.0f}, rot{0.0f}, size{1.0f};
    Look look;
    Json components = Json::array();  // after the renderer
    std::vector<Part> children;
    bool active = true;
    bool castShadows = true;
};
Part box(std::string name, Vec3 pos, Vec3 size, Look look);
Part sphere(std::string name, Vec3 pos, Vec3 size, Look look);
Part cylinder(std::string name, Vec3 pos, Vec3 size, Look look);
Part group(std::string name, Vec3 pos, std::vector<Part> children);
Json partJson(const Part& p);

struct Box3 {
    Vec3 lo{0.0f}, hi{0.0f};
};

enum class Mount { Floor, Wall, Ceiling };
enum class Role { Furniture, Bucket };

// What a placement may change about an item.
struct ItemOptions {
    std::optional<Rgba> color, accent;
    std::optional<Vec2> size;
};

struct Item {
    std::string label;  // default object name
    Mount mount = Mount::Floor;
    Role role = Role::Furniture;
    bool moveableByDefault = false;
    bool canMove = true;
    bool collider = true;        // a box around the item (solid when fixed, a trigger when moveable)
    bool flat = false;           // rugs: things stand on them
    float defaultHeight = 1.5f;  // wall items: height of the origin above the floor
    std::vector<Part> parts;
    Box3 bounds() const;  // of the meshes, ignoring part rotations
};

// Throws std::runtime_error for an unknown kind or an option the item does not take.
Item makeItem(const FurnitureCatalogue& catalogue, const std::string& kind, const ItemOptions& options);

}  // namespace th::house_detail
