#pragma once
// Internal to the house expander: the checked reader of the compact format and the geometry of one
// room (its walls, openings and what stands in it), shared by houses.cpp and houses_place.cpp.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "world/houses.h"
#include "world/houses_catalogue.h"

namespace th::house_detail {

inline constexpr float kMinWallHeight = 2.6f, kMaxWallHeight = 4.5f, kDefaultWallHeight = 2.8f;
inline constexpr float kDefaultThickness = 0.16f;
inline constexpr float kMinRoom = 2.0f, kMaxRoom = 12.0f;
inline constexpr float kDoorWidth = 1.0f, kDoorHeight = 2.1f;
inline constexpr float kPlayerRadius = 0.3f, kPlayerHeight = 1.7f;
inline constexpr float kEps = 0.005f;
inline constexpr float kCornerMargin = 0.1f;  // between an opening and a corner or another opening
inline constexpr float kHideDepth = 0.25f;    // furniture this close to a wall covers what hangs there

[[noreturn]] inline void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}
inline std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Checked reading of one object of the compact format: unknown keys are errors, so typos show.
class Fields {
public:
    Fields(const Json& j, std::string where, std::initializer_list<const char*> known)
        : j_(j), where_(std::move(where)) {
        if (!j_.is_object()) fail(where_, "expected an object, got " + j_.dump());
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& k = it.key();
            if (k.rfind("//", 0) == 0 || k == "comment") continue;
            if (std::none_of(known.begin(), known.end(), [&](const char* n) { return k == n; })) {
                std::string list;
                for (const char* n : known) list += (list.empty() ? "" : ", ") + std::string(n);
                fail(where_, "unknown key " + inQuotes(k) + " (known: " + list + ")");
            }
        }
    }
    const std::string& where() const { return where_; }
    bool has(const char* k) const { return j_.contains(k); }
    const Json& raw(const char* k) const { return j_.at(k); }

    float number(const char* k, float lo, float hi) const {
        need(k);
        const Json& v = j_.at(k);
        if (!v.is_number()) fail(where_, std::string(k) + ": expected a number, got " + v.dump());
        float f = v.get<float>();
        if (!(f >= lo && f <= hi))
            fail(where_, std::string(k) + ": " + formatFloat(f) + " is outside " + formatFloat(lo) + " .. " +
                             formatFloat(hi));
        return f;
    }
    float number(const char* k, float fallback, float lo, float hi) const {
        return has(k) ? number(k, lo, hi) : fallback;
    }

    std::string text(const char* k) const {
        need(k);
        const Json& v = j_.at(k);
        if (!v.is_string() || v.get<std::string>().empty())
            fail(where_, std::string(k) + ": expected a non-empty text, got " + v.dump());
        return v.get<std::string>();
    }
    std::string text(const char* k, std::string fallback) const {
        return has(k) ? text(k) : std::move(fallback);
    }

    Vec2 pair(const char* k) const {
        need(k);
        const Json& v = j_.at(k);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            fail(where_, std::string(k) + ": expected [a, b], got " + v.dump());
        return {v[0].get<float>(), v[1].get<float>()};
    }
    std::optional<Vec2> pairIf(const char* k) const {
        if (!has(k)) return std::nullopt;
        return pair(k);
    }

    bool flag(const char* k, bool fallback) const {
        if (!has(k)) return fallback;
        if (!j_.at(k).is_boolean())
            fail(where_, std::string(k) + ": expected true or false, got " + j_.at(k).dump());
        return j_.at(k).get<bool>();
    }

    std::optional<Rgba> colour(const char* k) const {
        if (!has(k)) return std::nullopt;
        try {
            return parseColour(j_.at(k));
        } catch (const std::exception& e) {
            fail(where_, std::string(k) + ": " + e.what());
        }
    }

    const Json& list(const char* k) const {
        static const Json empty = Json::array();
        if (!has(k)) return empty;
        if (!j_.at(k).is_array()) fail(where_, std::string(k) + ": expected a list, got " + j_.at(k).dump());
        return j_.at(k);
    }

private:
    void need(const char* k) const {
        if (!has(k)) fail(where_, "missing " + inQuotes(k));
    }
    const Json& j_;
    std::string where_;
};

enum class Side { North, East, South, West };
inline constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};

inline const char* sideName(Side s) {
    switch (s) {
        case Side::North:
            return "north";
        case Side::East:
            return "east";
        case Side::South:
            return "south";
        case Side::West:
            return "west";
    }
    return "?";
}
inline std::string sideTitle(Side s) {
    std::string n = sideName(s);
    n[0] = static_cast<char>(n[0] - 'a' + 'A');
    return n;
}
inline Side parseSide(const Fields& f, const char* key) {
    std::string s = f.text(key);
    for (Side side : kSides)
        if (s == sideName(side)) return side;
    fail(f.where(), std::string(key) + ": expected north, east, south or west, got " + inQuotes(s));
}
inline bool runsAlongX(Side s) { return s == Side::North || s == Side::South; }
inline Side opposite(Side s) {
    switch (s) {
        case Side::North:
            return Side::South;
        case Side::South:
            return Side::North;
        case Side::East:
            return Side::West;
        case Side::West:
            return Side::East;
    }
    return s;
}
// From the wall into its room.
inline Vec3 inward(Side s) {
    switch (s) {
        case Side::North:
            return {0, 0, -1};
        case Side::South:
            return {0, 0, 1};
        case Side::East:
            return {-1, 0, 0};
        case Side::West:
            return {1, 0, 0};
    }
    return {};
}

inline Quat yawQuat(float yaw) { return eulerToQuat(Vec3(0, yaw, 0)); }
// The yaw (a multiple of 90) that turns an object's forward (+z) to `dir`.
inline float yawFacing(Vec3 dir) {
    for (float y : {0.0f, 90.0f, 180.0f, 270.0f})
        if (glm::dot(yawQuat(y) * kForward, dir) > 0.99f) return y;
    return 0;
}
inline float readFacing(const Fields& f) {
    if (!f.has("facing")) return 0;
    const Json& v = f.raw("facing");
    if (v.is_number()) return v.get<float>();
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        const std::pair<const char*, Vec3> names[] = {
            {"north", {0, 0, 1}}, {"east", {1, 0, 0}}, {"south", {0, 0, -1}}, {"west", {-1, 0, 0}}};
        for (const auto& [n, dir] : names)
            if (s == n) return yawFacing(dir);
    }
    fail(f.where(), "facing: expected degrees or north, east, south or west, got " + v.dump());
}

inline Box3 placeBox(const Box3& b, float yaw, Vec3 pos) {
    Quat q = yawQuat(yaw);
    Box3 out{Vec3(1e9f), Vec3(-1e9f)};
    for (int i = 0; i < 8; ++i) {
        Vec3 c{(i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 4) ? b.hi.z : b.lo.z};
        Vec3 w = q * c + pos;
        out.lo = glm::min(out.lo, w);
        out.hi = glm::max(out.hi, w);
    }
    return out;
}
inline bool overlapXZ(const Box3& a, const Box3& b) {
    return a.lo.x < b.hi.x - kEps && b.lo.x < a.hi.x - kEps && a.lo.z < b.hi.z - kEps &&
           b.lo.z < a.hi.z - kEps;
}
inline bool overlap3(const Box3& a, const Box3& b) {
    return overlapXZ(a, b) && a.lo.y < b.hi.y - kEps && b.lo.y < a.hi.y - kEps;
}

// What a room's surfaces are made of: a finish (texture set) tinted by a colour.
struct Surface {
    Look look;
    float tile = 2;  // metres per texture repeat
};
inline Look tiled(const Surface& s, float u, float v) {
    Look l = s.look;
    l.tiling = {std::max(u / s.tile, 0.05f), std::max(v / s.tile, 0.05f)};
    return l;
}

inline Json boxCollider(Vec3 center, Vec3 size, bool trigger) {
    Json c = {{"type", "BoxCollider"}, {"center", vecJson(center)}, {"size", vecJson(size)}};
    if (trigger) c["isTrigger"] = true;
    return c;
}
inline Json unitCollider() { return {{"type", "BoxCollider"}}; }

inline Json meshObject(const std::string& name, Vec3 pos, Vec3 size, const std::string& mesh,
                       const Look& look) {
    return {{"name", name},
            {"position", vecJson(pos)},
            {"scale", vecJson(size)},
            {"components", Json::array({rendererJson(mesh, look)})}};
}

// A hole in a wall (a doorway or a window): `s0..s1` along it, `y0..y1` above the floor.
struct Opening {
    float s0, s1, y0, y1;
    std::string label;
};
// Something on a wall's face (a picture, a patch, a window with its curtains).
struct WallThing {
    Side side;
    float s0, s1, y0, y1;
    std::string label;
};
// Something on the floor, in room coordinates.
struct Thing {
    enum Kind { Solid, Rug, Patch, Zone, Ceiling } kind;
    Box3 box;
    std::string label;
    int pair = -1;  // a bucket and its cloth may overlap
};

struct Room {
    std::string name, where;
    const Json* entry = nullptr;
    float x = 0, z = 0, w = 0, d = 0, h = 0, t = 0;
    Surface floor, wall, ceiling;
    std::array<std::vector<Opening>, 4> openings;
    std::vector<WallThing> wallThings;
    std::vector<Thing> things;
    std::set<std::string> names;
    Json children = Json::array();

    float half() const { return t / 2; }
    float length(Side s) const { return runsAlongX(s) ? w : d; }
    // The stretch of the inner face between the two side walls.
    float faceMin() const { return half(); }
    float faceMax(Side s) const { return length(s) - half(); }
    // A point on the inner face of a wall: `along` from its west or south end, `out` into the room.
    Vec3 facePoint(Side s, float along, float y, float out) const {
        switch (s) {
            case Side::North:
                return {along, y, d - half() - out};
            case Side::South:
                return {along, y, half() + out};
            case Side::East:
                return {w - half() - out, y, along};
            case Side::West:
                return {half() + out, y, along};
        }
        return {};
    }
    // A box in room coordinates spanning `s0..s1` along a wall and `depth0..depth1` out from its face.
    Box3 faceBox(Side s, float s0, float s1, float depth0, float depth1, float y0, float y1) const {
        Vec3 a = facePoint(s, s0, y0, depth0), b = facePoint(s, s1, y1, depth1);
        return {glm::min(a, b), glm::max(a, b)};
    }
    // Takes a child name; names are unique within the room and never hold "/" (it separates paths).
    std::string claim(const std::string& wanted, const std::string& where) {
        if (wanted.find('/') != std::string::npos) fail(where, "name " + inQuotes(wanted) + " holds a \"/\"");
        if (!names.insert(wanted).second)
            fail(where, "name " + inQuotes(wanted) + " is used twice in the room");
        return wanted;
    }
    // `base`, or `base 2`, `base 3` ... (always numbered when `numbered`): the first one not taken.
    std::string freshName(const std::string& base, bool numbered) {
        for (int n = 1;; ++n) {
            std::string cand = numbered || n > 1 ? base + " " + std::to_string(n) : base;
            if (!names.count(cand)) return cand;
        }
    }
};

// A room's furniture and task objects, placed and checked against what is already there.
void placeFurniture(Room& r, const Json& entry, int index, const FurnitureCatalogue& furniture);
// `saveKeys` holds the save keys (name + room) of the house's task objects placed so far.
void placeTask(Room& r, const Json& entry, int index, std::map<std::string, std::string>& saveKeys);
// Fails when furniture stands in front of something on a wall.
void checkCovered(const Room& r);

}  // namespace th::house_detail
