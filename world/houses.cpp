#include "world/houses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/scene/scene_files.h"
#include "world/houses_catalogue.h"

namespace th {
namespace {
using namespace house_detail;

constexpr float kMinWallHeight = 2.6f, kMaxWallHeight = 4.5f, kDefaultWallHeight = 2.8f;
constexpr float kDefaultThickness = 0.16f;
constexpr float kMinRoom = 2.0f, kMaxRoom = 12.0f;
constexpr float kDoorWidth = 1.0f, kDoorHeight = 2.1f;
constexpr float kPlayerRadius = 0.3f, kPlayerHeight = 1.7f;
constexpr float kEps = 0.005f;
constexpr float kCornerMargin = 0.1f;  // between an opening and a corner or another opening
constexpr float kHideDepth = 0.25f;    // furniture this close to a wall covers what hangs there

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw std::runtime_error(where + ": " + what); }
std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Checked reading of one object of the compact format: unknown keys are errors, so typos show.
class Fields {
public:
    Fields(const Json& j, std::string where, std::initializer_list<const char*> known) : j_(j), where_(std::move(where)) {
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
            fail(where_, std::string(k) + ": " + formatFloat(f) + " is outside " + formatFloat(lo) + " .. " + formatFloat(hi));
        return f;
    }
    float number(const char* k, float fallback, float lo, float hi) const { return has(k) ? number(k, lo, hi) : fallback; }

    std::string text(const char* k) const {
        need(k);
        const Json& v = j_.at(k);
        if (!v.is_string() || v.get<std::string>().empty())
            fail(where_, std::string(k) + ": expected a non-empty text, got " + v.dump());
        return v.get<std::string>();
    }
    std::string text(const char* k, std::string fallback) const { return has(k) ? text(k) : std::move(fallback); }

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
        if (!j_.at(k).is_boolean()) fail(where_, std::string(k) + ": expected true or false, got " + j_.at(k).dump());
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
constexpr Side kSides[] = {Side::North, Side::East, Side::South, Side::West};

const char* sideName(Side s) {
    switch (s) {
        case Side::North: return "north";
        case Side::East: return "east";
        case Side::South: return "south";
        case Side::West: return "west";
    }
    return "?";
}
std::string sideTitle(Side s) {
    std::string n = sideName(s);
    n[0] = static_cast<char>(n[0] - 'a' + 'A');
    return n;
}
Side parseSide(const Fields& f, const char* key) {
    std::string s = f.text(key);
    for (Side side : kSides)
        if (s == sideName(side)) return side;
    fail(f.where(), std::string(key) + ": expected north, east, south or west, got " + inQuotes(s));
}
bool runsAlongX(Side s) { return s == Side::North || s == Side::South; }
Side opposite(Side s) {
    switch (s) {
        case Side::North: return Side::South;
        case Side::South: return Side::North;
        case Side::East: return Side::West;
        case Side::West: return Side::East;
    }
    return s;
}
// From the wall into its room.
Vec3 inward(Side s) {
    switch (s) {
        case Side::North: return {0, 0, -1};
        case Side::South: return {0, 0, 1};
        case Side::East: return {-1, 0, 0};
        case Side::West: return {1, 0, 0};
    }
    return {};
}

Quat yawQuat(float yaw) { return eulerToQuat(Vec3(0, yaw, 0)); }
// The yaw (a multiple of 90) that turns an object's forward (+z) to `dir`.
float yawFacing(Vec3 dir) {
    for (float y : {0.0f, 90.0f, 180.0f, 270.0f})
        if (glm::dot(yawQuat(y) * kForward, dir) > 0.99f) return y;
    return 0;
}
float readFacing(const Fields& f) {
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

Box3 placeBox(const Box3& b, float yaw, Vec3 pos) {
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
bool overlapXZ(const Box3& a, const Box3& b) {
    return a.lo.x < b.hi.x - kEps && b.lo.x < a.hi.x - kEps && a.lo.z < b.hi.z - kEps && b.lo.z < a.hi.z - kEps;
}
bool overlap3(const Box3& a, const Box3& b) { return overlapXZ(a, b) && a.lo.y < b.hi.y - kEps && b.lo.y < a.hi.y - kEps; }

// What a room's surfaces are made of: a finish (texture set) tinted by a colour.
struct Surface {
    Look look;
    float tile = 2;  // metres per texture repeat
};
struct Finish {
    const char* name;
    const char* texture;
    const char* bump;
    float tile;
};
constexpr Finish kFinishes[] = {
    {"wood", "Textures/Floor Wood", "Textures/Floor Wood Normal", 2.0f},
    {"tile", "Textures/Floor Tile", "Textures/Floor Tile Normal", 1.2f},
    {"carpet", "Textures/Carpet", "", 1.5f},
    {"paint", "Textures/Wall", "Textures/Wall Normal", 2.0f},
    {"panels", "Textures/Wood", "", 1.5f},
    {"ceiling", "Textures/Ceiling", "", 2.5f},
};

Surface readSurface(const Json& j, const std::string& where, const char* defaultFinish) {
    std::string finish = defaultFinish;
    Rgba colour;
    if (j.is_string() && !j.get<std::string>().empty() && j.get<std::string>()[0] == '#') {
        try {
            colour = parseColour(j);
        } catch (const std::exception& e) {
            fail(where, e.what());
        }
    } else if (j.is_string()) {
        finish = j.get<std::string>();
    } else {
        Fields f(j, where, {"finish", "color"});
        finish = f.text("finish", finish);
        colour = f.colour("color").value_or(Rgba{});
    }
    for (const auto& fin : kFinishes) {
        if (finish != fin.name) continue;
        Surface s;
        s.look = textured(fin.texture, colour, {1, 1}, fin.bump);
        s.look.smoothness = finish == "tile" ? 0.5f : 0.15f;
        s.tile = fin.tile;
        return s;
    }
    std::string known;
    for (const auto& fin : kFinishes) known += (known.empty() ? "" : ", ") + std::string(fin.name);
    fail(where, "unknown finish " + inQuotes(finish) + " (known: " + known + ")");
}
Look tiled(const Surface& s, float u, float v) {
    Look l = s.look;
    l.tiling = {std::max(u / s.tile, 0.05f), std::max(v / s.tile, 0.05f)};
    return l;
}

Json boxCollider(Vec3 center, Vec3 size, bool trigger) {
    Json c = {{"type", "BoxCollider"}, {"center", vecJson(center)}, {"size", vecJson(size)}};
    if (trigger) c["isTrigger"] = true;
    return c;
}
Json unitCollider() { return {{"type", "BoxCollider"}}; }

Json meshObject(const std::string& name, Vec3 pos, Vec3 size, const std::string& mesh, const Look& look) {
    return {{"name", name},
            {"position", vecJson(pos)},
            {"scale", vecJson(size)},
            {"components", Json::array({rendererJson(mesh, look)})}};
}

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
    const Json* spec = nullptr;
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
            case Side::North: return {along, y, d - half() - out};
            case Side::South: return {along, y, half() + out};
            case Side::East: return {w - half() - out, y, along};
            case Side::West: return {half() + out, y, along};
        }
        return {};
    }
    // The along-wall coordinate on this side of a point in house coordinates.
    float alongOf(Side s, float houseX, float houseZ) const { return runsAlongX(s) ? houseX - x : houseZ - z; }
    // A box in room coordinates spanning `s0..s1` along a wall and `depth0..depth1` out from its face.
    Box3 faceBox(Side s, float s0, float s1, float depth0, float depth1, float y0, float y1) const {
        Vec3 a = facePoint(s, s0, y0, depth0), b = facePoint(s, s1, y1, depth1);
        return {glm::min(a, b), glm::max(a, b)};
    }
    std::string claim(const std::string& wanted, const std::string& where) {
        if (wanted.find('/') != std::string::npos) fail(where, "name " + inQuotes(wanted) + " holds a \"/\"");
        if (!names.insert(wanted).second) fail(where, "name " + inQuotes(wanted) + " is used twice in the room");
        return wanted;
    }
    std::string freshName(const std::string& base, bool numbered) {
        for (int n = 1;; ++n) {
            std::string cand = numbered || n > 1 ? base + " " + std::to_string(n) : base;
            if (!names.count(cand)) return cand;
        }
    }
};

struct Door {
    Room* owner = nullptr;
    Side side = Side::North;
    float s = 0, width = kDoorWidth, height = kDoorHeight;
    std::string leaf, where;
    bool swingIntoOwner = true;
    Look look;
};

class HouseBuilder {
public:
    explicit HouseBuilder(const Json& compact) : compact_(compact) {}

    Json build() {
        std::string name = compact_.is_object() && compact_.contains("name") && compact_["name"].is_string()
                               ? compact_["name"].get<std::string>()
                               : "?";
        where_ = "house " + inQuotes(name);
        Fields top(compact_, where_, {"name", "start", "wallHeight", "wallThickness", "floor", "wall", "ceiling", "rooms", "id",
                                      "position", "rotation", "active"});
        name_ = top.text("name");
        wallHeight_ = top.number("wallHeight", kDefaultWallHeight, kMinWallHeight, kMaxWallHeight);
        thickness_ = top.number("wallThickness", kDefaultThickness, 0.08f, 0.4f);
        floor_ = top.has("floor") ? top.raw("floor") : Json("wood");
        wall_ = top.has("wall") ? top.raw("wall") : Json("#f6ead2");
        ceiling_ = top.has("ceiling") ? top.raw("ceiling") : Json("ceiling");
        const Json& rooms = top.list("rooms");
        if (rooms.empty()) fail(where_, "a house needs at least one room in \"rooms\"");

        for (const auto& r : rooms) readRoom(r);
        checkRoomOverlaps();
        for (auto& r : rooms_) readWindows(*r);
        for (auto& r : rooms_) readDoors(*r);
        for (auto& r : rooms_) buildShell(*r);
        for (auto& d : doors_) buildDoor(d);
        for (auto& r : rooms_) {
            Fields f = roomFields(*r->spec, r->where);
            int i = 0;
            for (const auto& item : f.list("furniture")) placeFurniture(*r, item, i++);
            i = 0;
            for (const auto& task : f.list("tasks")) placeTask(*r, task, i++);
            checkCovered(*r);
        }

        Json root = {{"name", name_}, {"active", top.flag("active", false)}};
        for (const char* k : {"id", "position", "rotation"})
            if (top.has(k)) root[k] = top.raw(k);
        if (top.has("start")) root["// start"] = readStart(top);
        Json kids = Json::array();
        for (auto& r : rooms_)
            kids.push_back({{"name", r->name}, {"position", vecJson({r->x, 0, r->z})}, {"children", std::move(r->children)}});
        root["children"] = std::move(kids);
        return root;
    }

private:
    static Fields roomFields(const Json& spec, const std::string& where) {
        return Fields(spec, where, {"name", "at", "size", "height", "floor", "wall", "ceiling", "doors", "windows", "furniture", "tasks"});
    }

    void readRoom(const Json& spec) {
        std::string label = spec.is_object() && spec.contains("name") && spec["name"].is_string()
                                ? spec["name"].get<std::string>()
                                : "#" + std::to_string(rooms_.size());
        auto r = std::make_unique<Room>();
        r->where = where_ + ": room " + inQuotes(label);
        Fields f = roomFields(spec, r->where);
        r->spec = &spec;
        r->name = f.text("name");
        if (r->name.find('/') != std::string::npos) fail(r->where, "a room name may not hold \"/\" (it separates saved lists)");
        for (const auto& other : rooms_)
            if (other->name == r->name) fail(r->where, "two rooms have this name");
        Vec2 at = f.pair("at"), size = f.pair("size");
        if (size.x < kMinRoom || size.y < kMinRoom || size.x > kMaxRoom || size.y > kMaxRoom)
            fail(r->where, "size: each side must lie between " + formatFloat(kMinRoom) + " and " + formatFloat(kMaxRoom));
        r->x = at.x;
        r->z = at.y;
        r->w = size.x;
        r->d = size.y;
        r->h = f.number("height", wallHeight_, kMinWallHeight, kMaxWallHeight);
        r->t = thickness_;
        auto surface = [&](const char* key, const Json& fallback, const char* finish) {
            return readSurface(f.has(key) ? f.raw(key) : fallback, r->where + ": " + key, finish);
        };
        r->floor = surface("floor", floor_, "wood");
        r->wall = surface("wall", wall_, "paint");
        r->ceiling = surface("ceiling", ceiling_, "ceiling");
        for (const char* fixed : {"Floor", "Ceiling", "Volume"}) r->names.insert(fixed);
        rooms_.push_back(std::move(r));
    }

    void checkRoomOverlaps() const {
        for (std::size_t i = 0; i < rooms_.size(); ++i)
            for (std::size_t j = i + 1; j < rooms_.size(); ++j) {
                const Room &a = *rooms_[i], &b = *rooms_[j];
                if (a.x < b.x + b.w - kEps && b.x < a.x + a.w - kEps && a.z < b.z + b.d - kEps && b.z < a.z + a.d - kEps)
                    fail(b.where, "overlaps room " + inQuotes(a.name));
            }
    }

    // The room on the other side of a stretch of wall, with how much of the stretch it covers.
    struct Beyond {
        Room* room = nullptr;
        bool whole = false;
    };
    Beyond beyond(const Room& r, Side side, float s0, float s1) const {
        float line = side == Side::North ? r.z + r.d : side == Side::South ? r.z : side == Side::East ? r.x + r.w : r.x;
        float h0 = (runsAlongX(side) ? r.x : r.z) + s0, h1 = (runsAlongX(side) ? r.x : r.z) + s1;
        for (const auto& o : rooms_) {
            if (o.get() == &r) continue;
            Side back = opposite(side);
            float oline = back == Side::North ? o->z + o->d : back == Side::South ? o->z : back == Side::East ? o->x + o->w : o->x;
            if (std::abs(oline - line) > kEps) continue;
            float lo = runsAlongX(side) ? o->x : o->z, hi = lo + o->length(back);
            if (h1 <= lo + kEps || h0 >= hi - kEps) continue;
            bool whole = h0 >= lo + o->faceMin() + kCornerMargin - kEps && h1 <= hi - o->half() - kCornerMargin + kEps;
            return {o.get(), whole};
        }
        return {};
    }

    void addOpening(Room& r, Side side, Opening op, const std::string& where) {
        if (op.s0 < r.faceMin() + kCornerMargin - kEps || op.s1 > r.faceMax(side) - kCornerMargin + kEps)
            fail(where, "does not fit in the " + std::string(sideName(side)) + " wall of room " + inQuotes(r.name) +
                            " (keep it " + formatFloat(kCornerMargin) + " from the corners)");
        if (op.y1 > r.h - 0.1f + kEps) fail(where, "reaches above the walls of room " + inQuotes(r.name));
        for (const auto& o : r.openings[static_cast<int>(side)])
            if (op.s0 < o.s1 + kCornerMargin - kEps && o.s0 < op.s1 + kCornerMargin - kEps)
                fail(where, "overlaps " + o.label + " in the " + std::string(sideName(side)) + " wall of room " + inQuotes(r.name));
        r.openings[static_cast<int>(side)].push_back(std::move(op));
    }

    void readWindows(Room& r) {
        Fields rf = roomFields(*r.spec, r.where);
        int i = 0;
        for (const auto& spec : rf.list("windows")) {
            Fields f(spec, r.where + ": window " + std::to_string(++i), {"wall", "offset", "width", "height", "sill", "curtains"});
            Side side = parseSide(f, "wall");
            float s = f.number("offset", 0, r.length(side));
            float width = f.number("width", 1.2f, 0.4f, 4.0f), height = f.number("height", 1.2f, 0.3f, 2.5f);
            float sill = f.number("sill", 0.9f, 0.2f, 2.0f);
            std::string label = "the " + std::string(sideName(side)) + " window at " + formatFloat(s);
            if (Beyond b = beyond(r, side, s - width / 2, s + width / 2); b.room)
                fail(f.where(), "a window belongs in an outside wall, but room " + inQuotes(b.room->name) + " lies beyond it");
            addOpening(r, side, {s - width / 2, s + width / 2, sill, sill + height, label}, f.where());
            std::optional<Rgba> curtains = f.colour("curtains");
            float spread = curtains ? 0.4f : 0.08f, top = sill + height + (curtains ? 0.38f : 0.08f);
            if (top > r.h - 0.02f) fail(f.where(), "its frame and curtains reach above the walls");
            if (s - width / 2 - spread < r.faceMin() - kEps || s + width / 2 + spread > r.faceMax(side) + kEps)
                fail(f.where(), "its frame and curtains do not fit in the wall");
            r.wallThings.push_back({side, s - width / 2 - spread, s + width / 2 + spread, sill - 0.06f, top, label});
            buildWindow(r, side, s, width, height, sill, curtains);
        }
    }

    void readDoors(Room& r) {
        Fields rf = roomFields(*r.spec, r.where);
        for (const auto& spec : rf.list("doors")) {
            std::string label = spec.is_object() && spec.contains("name") && spec["name"].is_string()
                                    ? spec["name"].get<std::string>()
                                    : "#" + std::to_string(doors_.size());
            Door door;
            door.where = r.where + ": door " + inQuotes(label);
            Fields f(spec, door.where, {"name", "wall", "offset", "swing", "width", "height", "color"});
            door.owner = &r;
            door.side = parseSide(f, "wall");
            door.s = f.number("offset", 0, r.length(door.side));
            door.width = f.number("width", kDoorWidth, 0.8f, 1.6f);
            door.height = f.number("height", kDoorHeight, 2.0f, 2.5f);
            std::string swing = f.text("swing", "in");
            if (swing != "in" && swing != "out") fail(door.where, "swing: expected \"in\" or \"out\", got " + inQuotes(swing));
            door.swingIntoOwner = swing == "in";
            // A colour paints the leaf; without one it shows the wood of the door texture.
            door.look = f.colour("color") ? plain(*f.colour("color"), 0.35f) : textured("Textures/Door");
            door.look.smoothness = 0.35f;
            door.leaf = f.text("name", nextDoorName());
            checkDoorName(door);

            float s0 = door.s - door.width / 2, s1 = door.s + door.width / 2;
            Beyond b = beyond(r, door.side, s0, s1);
            if (!b.room)
                fail(door.where, "no room lies beyond the " + std::string(sideName(door.side)) + " wall of room " + inQuotes(r.name));
            if (!b.whole)
                fail(door.where, "the doorway must lie wholly within the wall of room " + inQuotes(b.room->name) + " (keep it " +
                                     formatFloat(kCornerMargin) + " from its corners)");
            addOpening(r, door.side, {s0, s1, 0, door.height, "door " + inQuotes(door.leaf)}, door.where);
            Side back = opposite(door.side);
            float houseAlong = (runsAlongX(door.side) ? r.x : r.z) + door.s;
            float t = houseAlong - (runsAlongX(back) ? b.room->x : b.room->z);
            addOpening(*b.room, back, {t - door.width / 2, t + door.width / 2, 0, door.height, "door " + inQuotes(door.leaf)},
                       door.where);
            // Keep the leaf's sweep and the way through free of furniture, on both sides.
            float sweep = door.width + 0.1f, path = 0.7f;
            Room& swingRoom = door.swingIntoOwner ? r : *b.room;
            Room& otherRoom = door.swingIntoOwner ? *b.room : r;
            Side swingSide = door.swingIntoOwner ? door.side : back;
            float swingS = door.swingIntoOwner ? door.s : t, otherS = door.swingIntoOwner ? t : door.s;
            swingRoom.things.push_back({Thing::Zone,
                                        swingRoom.faceBox(swingSide, swingS - door.width / 2 - 0.05f, swingS + door.width / 2 + 0.05f,
                                                          0, sweep, 0, door.height),
                                        "the swing of door " + inQuotes(door.leaf)});
            otherRoom.things.push_back({Thing::Zone,
                                        otherRoom.faceBox(opposite(swingSide), otherS - door.width / 2, otherS + door.width / 2, 0,
                                                          path, 0, door.height),
                                        "the way through door " + inQuotes(door.leaf)});
            doors_.push_back(std::move(door));
        }
    }

    // "Door A0", "Door B0", ... "Door Z0", "Door AA0": letters only, so the state digit stays the only digit.
    std::string nextDoorName() {
        for (;; ++autoDoors_) {
            std::string letters;
            for (int n = autoDoors_; n >= 0; n = n / 26 - 1) letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
            std::string cand = "Door " + letters + "0";
            if (!doorNames_.count(cand)) return cand;
        }
    }

    // The leaf's name carries the door's state in its last character, and the state flip rewrites every 0 and
    // 1 in it: a shut door's name ends in "0" and holds no other 0 or 1.
    void checkDoorName(const Door& door) {
        const std::string& n = door.leaf;
        if (n.back() != '0') fail(door.where, "a door name ends in \"0\", the shut state (for example \"Door A0\")");
        if (n.find_first_of("01") != n.size() - 1)
            fail(door.where, "a door name may hold 0 or 1 only as its last character (\"Door 10\" would flip wrongly)");
        if (n.find('/') != std::string::npos) fail(door.where, "a door name may not hold \"/\"");
        if (!doorNames_.insert(n).second) fail(door.where, "two doors have this name");
    }

    void buildShell(Room& r) {
        auto& kids = r.children;
        Json floor = meshObject("Floor", {r.w / 2, -0.05f, r.d / 2}, {r.w, 0.1f, r.d}, "Box", tiled(r.floor, r.w, r.d));
        floor["tag"] = "Floor";
        floor["components"].push_back(unitCollider());
        kids.push_back(floor);
        kids.push_back(meshObject("Ceiling", {r.w / 2, r.h + 0.05f, r.d / 2}, {r.w, 0.1f, r.d}, "Box", tiled(r.ceiling, r.w, r.d)));
        kids.push_back({{"name", "Volume"},
                        {"layer", "Rooms"},
                        {"position", vecJson({r.w / 2, r.h / 2, r.d / 2})},
                        {"components", Json::array({boxCollider({0, 0, 0}, {r.w - r.t, r.h, r.d - r.t}, true)})}});
        Look skirting = plain(hex(0xfbf8f2), 0.4f);
        for (Side side : kSides) {
            auto ops = r.openings[static_cast<int>(side)];
            std::sort(ops.begin(), ops.end(), [](const Opening& a, const Opening& b) { return a.s0 < b.s0; });
            float start = runsAlongX(side) ? 0 : r.half(), end = runsAlongX(side) ? r.w : r.d - r.half();
            std::string base = sideTitle(side) + " Wall";
            auto piece = [&](float s0, float s1, float y0, float y1, bool skirt) {
                if (s1 - s0 < 0.001f || y1 - y0 < 0.001f) return;
                Vec3 c = r.facePoint(side, (s0 + s1) / 2, (y0 + y1) / 2, -r.half() / 2);
                Vec3 size = runsAlongX(side) ? Vec3(s1 - s0, y1 - y0, r.half()) : Vec3(r.half(), y1 - y0, s1 - s0);
                Json wall = meshObject(r.claim(r.freshName(base, false), r.where), c, size, "Box", tiled(r.wall, s1 - s0, y1 - y0));
                wall["components"].push_back(unitCollider());
                kids.push_back(wall);
                float k0 = std::max(s0, r.faceMin()), k1 = std::min(s1, r.faceMax(side));
                if (!skirt || k1 - k0 < 0.01f) return;
                Vec3 kc = r.facePoint(side, (k0 + k1) / 2, 0.05f, 0.0075f);
                Vec3 ks = runsAlongX(side) ? Vec3(k1 - k0, 0.1f, 0.015f) : Vec3(0.015f, 0.1f, k1 - k0);
                kids.push_back(meshObject(r.claim(r.freshName(base + " Skirting", false), r.where), kc, ks, "Box", skirting));
            };
            float cursor = start;
            for (const auto& op : ops) {
                piece(cursor, op.s0, 0, r.h, true);
                piece(op.s0, op.s1, op.y1, r.h, false);
                piece(op.s0, op.s1, 0, op.y0, true);
                cursor = op.s1;
            }
            piece(cursor, end, 0, r.h, true);
        }
    }

    void buildWindow(Room& r, Side side, float s, float ww, float wh, float sill, std::optional<Rgba> curtains) {
        Look frame = plain(hex(0xfbf8f2), 0.4f);
        float back = -r.half() / 2;
        std::vector<Part> parts{
            box("Glass", {0, sill + wh / 2, back}, {ww, wh, 0.02f}, glowing(hex(0xd6ecff, 0.55f), hex(0x9cc4e4))),
            box("Sill", {0, sill - 0.02f, (0.08f - r.half()) / 2}, {ww + 0.16f, 0.04f, r.half() + 0.08f}, frame),
            box("Frame Top", {0, sill + wh + 0.03f, 0.01f}, {ww + 0.12f, 0.06f, 0.02f}, frame),
            box("Frame Left", {-ww / 2 - 0.03f, sill + wh / 2, 0.01f}, {0.06f, wh, 0.02f}, frame),
            box("Frame Right", {ww / 2 + 0.03f, sill + wh / 2, 0.01f}, {0.06f, wh, 0.02f}, frame),
            box("Mullion", {0, sill + wh / 2, back}, {0.04f, wh, 0.04f}, frame),
            box("Transom", {0, sill + wh * 0.62f, back}, {ww, 0.04f, 0.04f}, frame),
        };
        if (curtains) {
            float top = sill + wh + 0.3f;
            parts.push_back(box("Curtain Rod", {0, top, 0.09f}, {ww + 0.8f, 0.025f, 0.025f}, plain(hex(0x8a6a4a))));
            for (float sx : {-1.0f, 1.0f})
                parts.push_back(box("Curtain", {sx * (ww / 2 + 0.18f), (sill + top) / 2, 0.06f}, {0.36f, top - sill, 0.04f},
                                    plain(*curtains, 0.1f)));
        }
        Json window = partJson(group("", r.facePoint(side, s, 0, 0), parts));
        window["name"] = r.claim(r.freshName(sideTitle(side) + " Window", false), r.where);
        window["rotation"] = vecJson({0, yawFacing(inward(side)), 0});
        window["components"] = Json::array({boxCollider({0, sill + wh / 2, back}, {ww, wh, r.half()}, false)});
        r.children.push_back(window);
    }

    void buildDoor(const Door& door) {
        Room& r = *door.owner;
        Vec3 along = runsAlongX(door.side) ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        Vec3 swingTo = door.swingIntoOwner ? inward(door.side) : -inward(door.side);
        float yaw = 0;
        for (float y : {0.0f, 90.0f, 180.0f, 270.0f}) {
            Quat q = yawQuat(y);
            if (std::abs(glm::dot(q * kRight, along)) > 0.99f && glm::dot(q * yawQuat(90) * kRight, swingTo) > 0.99f) yaw = y;
        }
        const float w = door.width, h = door.height, lw = w - 0.04f, lh = h - 0.03f, thick = 0.045f;
        Look brass = plain(hex(0xd4a84b), 0.8f), trim = plain(hex(0xfbf8f2), 0.4f);
        Look inset = door.look;
        inset.color = shade(door.look.color, 1.06f);

        Part handle = group("Handle", {0, 0, 0},
                            {box("Spindle", {0, 0, 0}, {0.02f, 0.02f, thick + 0.06f}, brass),
                             box("Grip", {-0.06f, 0, thick / 2 + 0.028f}, {0.13f, 0.022f, 0.022f}, brass),
                             box("Grip", {-0.06f, 0, -thick / 2 - 0.028f}, {0.13f, 0.022f, 0.022f}, brass)});
        Part hardware = group("Hardware", {lw - 0.08f, 1.0f, 0},
                              {handle, box("Plate", {0, 0, thick / 2 + 0.002f}, {0.045f, 0.16f, 0.004f}, brass),
                               box("Plate", {0, 0, -thick / 2 - 0.002f}, {0.045f, 0.16f, 0.004f}, brass)});
        std::vector<Part> leafParts{hardware, box("Panel", {lw / 2, 0.02f + lh / 2, 0}, {lw, lh, thick}, door.look)};
        for (float face : {-1.0f, 1.0f}) {
            leafParts.push_back(box("Inset", {lw / 2, 0.02f + lh * 0.72f, face * (thick / 2 + 0.003f)}, {lw - 0.24f, lh * 0.34f, 0.006f}, inset));
            leafParts.push_back(box("Inset", {lw / 2, 0.02f + lh * 0.28f, face * (thick / 2 + 0.003f)}, {lw - 0.24f, lh * 0.4f, 0.006f}, inset));
        }
        Json leaf = partJson(group(door.leaf, {-w / 2 + 0.02f, 0, 0}, leafParts));
        leaf["tag"] = "Door";
        leaf["layer"] = "Objects";
        leaf["components"] = Json::array({boxCollider({lw / 2, 0.02f + lh / 2, 0}, {lw, lh, thick}, false)});

        float depth = r.t + 0.03f;
        Json frame = Json::array({partJson(box("Frame Left", {-w / 2 - 0.035f, (h + 0.07f) / 2, 0}, {0.07f, h + 0.07f, depth}, trim)),
                                  partJson(box("Frame Right", {w / 2 + 0.035f, (h + 0.07f) / 2, 0}, {0.07f, h + 0.07f, depth}, trim)),
                                  partJson(box("Frame Top", {0, h + 0.035f, 0}, {w + 0.14f, 0.07f, depth}, trim))});
        std::string spaceName = door.leaf.substr(0, door.leaf.size() - 1);
        while (!spaceName.empty() && spaceName.back() == ' ') spaceName.pop_back();
        Json space = {{"name", r.claim(spaceName + " Doorway", door.where)},
                      {"layer", "Ignore Raycast"},
                      {"position", vecJson(r.facePoint(door.side, door.s, 0, -r.half()))},
                      {"rotation", vecJson({0, yaw, 0})},
                      {"components", Json::array({{{"type", "DoorScript"}}, boxCollider({0, h / 2, 0}, {w, h, r.t + 1.8f}, true)})}};
        Json kids = Json::array({leaf});
        for (auto& f : frame) kids.push_back(f);
        space["children"] = kids;
        r.children.push_back(space);
    }

    // Adds a floor thing after checking it against the room's bounds and what is already there.
    void addThing(Room& r, Thing t, const std::string& where) {
        const Box3& b = t.box;
        float lo = r.faceMin() - kEps;
        if (t.kind != Thing::Zone &&
            (b.lo.x < lo || b.lo.z < lo || b.hi.x > r.w - r.half() + kEps || b.hi.z > r.d - r.half() + kEps))
            fail(where, "sticks out of room " + inQuotes(r.name) + " (its footprint runs " + formatFloat(b.lo.x) + ".." +
                            formatFloat(b.hi.x) + " x " + formatFloat(b.lo.z) + ".." + formatFloat(b.hi.z) + ")");
        if (b.hi.y > r.h + kEps && t.kind != Thing::Ceiling) fail(where, "is taller than room " + inQuotes(r.name));
        for (const auto& o : r.things) {
            if (t.pair >= 0 && t.pair == o.pair) continue;
            std::string clash = conflict(t, o);
            if (!clash.empty()) fail(where, clash + " " + o.label);
        }
        r.things.push_back(std::move(t));
    }

    static std::string conflict(const Thing& a, const Thing& b) {
        auto is = [&](Thing::Kind x, Thing::Kind y) { return (a.kind == x && b.kind == y) || (a.kind == y && b.kind == x); };
        if (is(Thing::Solid, Thing::Solid)) return overlap3(a.box, b.box) ? "overlaps" : "";
        if (!overlapXZ(a.box, b.box)) return "";
        if (is(Thing::Solid, Thing::Zone)) return "blocks";
        if (is(Thing::Solid, Thing::Patch)) return a.kind == Thing::Patch ? "lies under" : "covers";
        if (is(Thing::Rug, Thing::Patch)) return a.kind == Thing::Patch ? "lies on" : "covers";
        if (is(Thing::Rug, Thing::Rug) || is(Thing::Patch, Thing::Patch) || is(Thing::Ceiling, Thing::Ceiling)) return "overlaps";
        return "";
    }

    void addWallThing(Room& r, WallThing t, const std::string& where) {
        if (t.s0 < r.faceMin() + 0.02f - kEps || t.s1 > r.faceMax(t.side) - 0.02f + kEps)
            fail(where, "does not fit in the " + std::string(sideName(t.side)) + " wall of room " + inQuotes(r.name));
        if (t.y0 < 0.05f - kEps || t.y1 > r.h - 0.02f + kEps) fail(where, "does not fit between the floor and the ceiling");
        for (const auto& o : r.openings[static_cast<int>(t.side)])
            if (t.s0 < o.s1 + 0.05f && o.s0 < t.s1 + 0.05f && t.y0 < o.y1 + 0.05f && o.y0 < t.y1 + 0.05f)
                fail(where, "overlaps " + o.label);
        for (const auto& o : r.wallThings)
            if (o.side == t.side && t.s0 < o.s1 - kEps && o.s0 < t.s1 - kEps && t.y0 < o.y1 - kEps && o.y0 < t.y1 - kEps)
                fail(where, "overlaps " + o.label);
        r.wallThings.push_back(std::move(t));
    }

    // Things on a wall must stay in view: no furniture pushed up against the wall in front of them.
    void checkCovered(const Room& r) const {
        for (const auto& wt : r.wallThings) {
            Box3 front = r.faceBox(wt.side, wt.s0, wt.s1, 0, kHideDepth, wt.y0, wt.y1);
            for (const auto& t : r.things)
                if (t.kind == Thing::Solid && overlap3(front, t.box))
                    fail(r.where, t.label + " stands in front of " + wt.label);
        }
    }

    void placeFurniture(Room& r, const Json& spec, int index) {
        std::string label = spec.is_object() && spec.contains("name") && spec["name"].is_string() ? spec["name"].get<std::string>()
                            : spec.is_object() && spec.contains("item") && spec["item"].is_string()
                                ? spec["item"].get<std::string>()
                                : "#" + std::to_string(index);
        std::string where = r.where + ": furniture " + inQuotes(label);
        Fields f(spec, where, {"item", "name", "at", "wall", "offset", "facing", "elevation", "height", "moveable", "color", "accent", "size"});
        std::string kind = f.text("item");
        Item item;
        try {
            item = makeItem(kind, {f.colour("color"), f.colour("accent"), f.pairIf("size")});
        } catch (const std::runtime_error& e) {
            fail(where, e.what());
        }
        bool moveable = f.flag("moveable", item.moveableByDefault);
        if (moveable && !item.canMove) fail(where, "a " + kind + " cannot be moveable");
        if (f.has("wall") && f.has("at")) fail(where, "give either \"at\" or \"wall\" with \"offset\", not both");
        if (f.has("wall") && f.has("facing")) fail(where, "an item placed by a wall faces into the room; drop \"facing\"");
        if (item.mount != Mount::Floor && f.has("elevation")) fail(where, "only floor items take an \"elevation\"");
        if (item.mount != Mount::Wall && f.has("height")) fail(where, "only wall items take a \"height\"");

        Box3 local = item.bounds();
        float yaw = 0;
        Vec3 pos;
        std::optional<WallThing> onWall;
        if (item.mount == Mount::Wall) {
            if (!f.has("wall")) fail(where, "a " + kind + " hangs on a wall: give \"wall\" and \"offset\"");
            Side side = parseSide(f, "wall");
            float s = f.number("offset", 0, r.length(side));
            float y = f.number("height", item.defaultHeight, 0.1f, r.h);
            yaw = yawFacing(inward(side));
            pos = r.facePoint(side, s, y, 0.003f);
            float halfW = std::max(-local.lo.x, local.hi.x);
            onWall = WallThing{side, s - halfW, s + halfW, y + local.lo.y, y + local.hi.y, kind + " " + inQuotes(label)};
        } else if (f.has("wall")) {
            if (item.mount == Mount::Ceiling) fail(where, "a " + kind + " hangs from the ceiling: give \"at\"");
            Side side = parseSide(f, "wall");
            float s = f.number("offset", 0, r.length(side));
            yaw = yawFacing(inward(side));
            pos = r.facePoint(side, s, f.number("elevation", 0, 0, r.h), -local.lo.z + 0.01f);
        } else {
            Vec2 at = f.pair("at");
            yaw = readFacing(f);
            float y = item.mount == Mount::Ceiling ? r.h : f.number("elevation", 0, 0, r.h);
            pos = {at.x, y, at.y};
        }
        std::string name = r.claim(f.text("name", r.freshName(item.label, false)), where);
        label = name == item.label ? kind : kind + " " + inQuotes(name);
        where = r.where + ": furniture " + inQuotes(name);
        if (onWall) {
            onWall->label = label;
            addWallThing(r, *onWall, where);
        } else {
            Thing::Kind k = item.mount == Mount::Ceiling ? Thing::Ceiling : item.flat ? Thing::Rug : Thing::Solid;
            addThing(r, {k, placeBox(local, yaw, pos), label}, where);
        }

        if (item.role == Role::Bucket) return emitBucket(r, item, f, name, pos, yaw, where);

        Part root = group(name, pos, item.parts);
        root.rot = {0, yaw, 0};
        Json o = partJson(root);
        Json comps = Json::array();
        if (item.collider) {
            Box3 c = local;
            if (moveable) c.lo.y = std::max(c.lo.y, 0.02f);  // clear of the floor, so a carried copy glides
            comps.push_back(boxCollider((c.lo + c.hi) * 0.5f, glm::max(c.hi - c.lo, Vec3(0.02f)), moveable));
        }
        if (moveable) {
            o["tag"] = "moveableObj";
            o["layer"] = "Objects";
            comps.insert(comps.begin(), Json{{"type", "moveableScript"}});
            comps.push_back({{"type", "Rigidbody"},
                             {"mass", 100},
                             {"drag", 0},
                             {"angularDrag", 0.05},
                             {"useGravity", false},
                             {"isKinematic", false},
                             {"constraints", 126}});
        }
        if (!comps.empty()) o["components"] = comps;
        r.children.push_back(o);
    }

    // A bucket stands on a dust sheet, so it does not start its placing mode (which begins when it touches a
    // floor) as soon as the house appears.
    void emitBucket(Room& r, const Item& item, const Fields& f, const std::string& name, Vec3 pos, float yaw, const std::string& where) {
        if (f.has("elevation")) fail(where, "a bucket stands on the floor");
        Box3 sheet{{pos.x - 0.35f, 0, pos.z - 0.35f}, {pos.x + 0.35f, 0.012f, pos.z + 0.35f}};
        int pair = static_cast<int>(r.things.size());
        r.things.back().pair = pair;
        addThing(r, {Thing::Patch, sheet, "the dust sheet of " + inQuotes(name), pair}, where);
        Json cloth = meshObject(r.claim(name + " Sheet", where), {pos.x, 0.006f, pos.z}, {0.7f, 0.012f, 0.7f}, "Box",
                                plain(hex(0xe9e4d8), 0.05f));
        cloth["rotation"] = vecJson({0, yaw, 0});
        cloth["components"].push_back(unitCollider());
        r.children.push_back(cloth);

        Part root = group(name, {pos.x, 0.015f, pos.z}, item.parts);
        root.rot = {0, yaw, 0};
        Json o = partJson(root);
        o["tag"] = "Bucket";
        o["layer"] = "Bucket";
        Box3 b = item.bounds();
        o["components"] = Json::array({{{"type", "BucketScript"}},
                                       {{"type", "Rigidbody"},
                                        {"mass", 2},
                                        {"drag", 0.5},
                                        {"angularDrag", 0.05},
                                        {"useGravity", true},
                                        {"isKinematic", false},
                                        {"constraints", 112}},
                                       boxCollider((b.lo + b.hi) * 0.5f, b.hi - b.lo, false)});
        r.children.push_back(o);
    }

    void placeTask(Room& r, const Json& spec, int index) {
        std::string label = spec.is_object() && spec.contains("name") && spec["name"].is_string() ? spec["name"].get<std::string>()
                                                                                              : "#" + std::to_string(index);
        std::string where = r.where + ": task " + inQuotes(label);
        Fields f(spec, where, {"kind", "name", "at", "wall", "offset", "height", "size", "facing", "color"});
        std::string kind = f.text("kind");
        const std::pair<const char*, const char*> kinds[] = {
            {"bag", "Trash Bag"}, {"dirt", "Dirt Patch"}, {"mould", "Mould Patch"}, {"crack", "Cracked Wall"}};
        const char* base = nullptr;
        for (const auto& [k, b] : kinds)
            if (kind == k) base = b;
        if (!base) fail(where, "kind: expected bag, dirt, mould or crack, got " + inQuotes(kind));
        std::string name = f.text("name", r.freshName(base, true));
        where = r.where + ": task " + inQuotes(name);
        r.claim(name, where);
        // The saved identity of a task is its name, its room's and its house's run together.
        if (!saveKeys_.emplace(name + r.name, name + "\" in room \"" + r.name).second)
            fail(where, "its save key (name + room) equals that of task \"" + saveKeys_[name + r.name] + "\"");
        if (kind != "bag" && f.has("color")) fail(where, "only a bag takes a \"color\"");
        if (f.has("wall") && f.has("at")) fail(where, "give either \"at\" or \"wall\" with \"offset\", not both");

        Json o;
        if (kind == "bag") {
            if (f.has("wall") || f.has("size") || f.has("height")) fail(where, "a bag stands on the floor: give \"at\"");
            Vec2 at = f.pair("at");
            float yaw = readFacing(f);
            Vec3 scale{0.42f, 0.52f, 0.4f};
            addThing(r, {Thing::Solid, placeBox({{-0.21f, 0, -0.2f}, {0.21f, 0.6f, 0.2f}}, yaw, {at.x, 0, at.y}), "bag " + inQuotes(name)}, where);
            Look look = f.colour("color") ? plain(*f.colour("color"), 0.6f) : textured("Textures/Trash Bag");
            look.smoothness = 0.6f;
            Part knot = sphere("Knot", {0, 0.55f, 0}, {0.3f, 0.25f, 0.3f}, look);
            Part ear1 = box("Tie", {-0.14f, 0.7f, 0}, {0.12f, 0.22f, 0.1f}, look), ear2 = ear1;
            ear1.rot = {0, 0, 30};
            ear2.pos.x = 0.14f;
            ear2.rot = {0, 0, -30};
            o = meshObject(name, {at.x, 0.26f, at.y}, scale, "Sphere", look);
            o["rotation"] = vecJson({0, yaw, 0});
            o["children"] = Json::array({partJson(knot), partJson(ear1), partJson(ear2)});
            o["tag"] = "TRASH BAG";
            o["components"].push_back(unitCollider());
            o["components"].push_back(Json{{"type", "trashBagScript"}});
        } else if (!f.has("wall")) {
            if (kind == "crack") fail(where, "a crack is in a wall: give \"wall\" and \"offset\"");
            if (f.has("height")) fail(where, "a patch on the floor takes no \"height\"");
            Vec2 at = f.pair("at"), size = f.pairIf("size").value_or(Vec2(1.0f, 0.8f));
            checkPatchSize(size, where);
            float yaw = readFacing(f);
            addThing(r, {Thing::Patch, placeBox({{-size.x / 2, 0, -size.y / 2}, {size.x / 2, 0.011f, size.y / 2}}, yaw, {at.x, 0, at.y}),
                         kind + " patch " + inQuotes(name)},
                     where);
            Look look = textured(kind == "dirt" ? "Textures/Dirt" : "Textures/Mould");
            look.smoothness = 0.1f;
            o = meshObject(name, {at.x, 0.006f, at.y}, {size.x, 0.01f, size.y}, "Box", look);
            o["rotation"] = vecJson({0, yaw, 0});
        } else {
            if (f.has("facing")) fail(where, "a patch on a wall faces into the room; drop \"facing\"");
            Side side = parseSide(f, "wall");
            float s = f.number("offset", 0, r.length(side));
            bool crack = kind == "crack";
            Vec2 size = f.pairIf("size").value_or(crack ? Vec2(1.2f, 1.0f) : Vec2(0.9f, 0.7f));
            checkPatchSize(size, where);
            float y = f.number("height", crack ? 1.3f : 1.6f, 0.1f, r.h);
            addWallThing(r, {side, s - size.x / 2, s + size.x / 2, y - size.y / 2, y + size.y / 2, kind + " " + inQuotes(name)}, where);
            float depth = crack ? 0.02f : 0.01f;
            Vec3 scale = runsAlongX(side) ? Vec3(size.x, size.y, depth) : Vec3(depth, size.y, size.x);
            Look look;
            if (crack) {
                look = textured("Textures/Cracked Wall", r.wall.look.color, {1, 1}, "Textures/Cracked Wall Normal");
            } else {
                look = textured("Textures/Mould");
            }
            look.smoothness = 0.1f;
            o = meshObject(name, r.facePoint(side, s, y, depth / 2 + 0.001f), scale, "Box", look);
        }
        o["layer"] = "Objects";
        if (kind == "dirt" || kind == "mould") {
            o["tag"] = "mould";
            o["components"].push_back(unitCollider());
            o["components"].push_back(Json{{"type", "mouldScript"}});
        } else if (kind == "crack") {
            o["tag"] = "DryWall";
            o["components"].push_back(unitCollider());
            o["components"].push_back(Json{{"type", "plastingScript"}, {"texture", "Textures/Repaired Wall"}});
        }
        r.children.push_back(o);
    }

    static void checkPatchSize(Vec2 size, const std::string& where) {
        if (size.x < 0.2f || size.y < 0.2f || size.x > 3 || size.y > 3) fail(where, "size: each side must lie between 0.2 and 3");
    }

    Json readStart(const Fields& top) const {
        Fields f(top.raw("start"), where_ + ": start", {"position", "yaw"});
        const Json& p = f.raw("position");
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            fail(f.where(), "position: expected [x, y, z], got " + p.dump());
        Vec3 at{p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        float yaw = f.number("yaw", 0, -360, 360);
        const Room* in = nullptr;
        for (const auto& r : rooms_)
            if (at.x > r->x + r->half() + kPlayerRadius && at.x < r->x + r->w - r->half() - kPlayerRadius &&
                at.z > r->z + r->half() + kPlayerRadius && at.z < r->z + r->d - r->half() - kPlayerRadius)
                in = r.get();
        if (!in) fail(f.where(), "the player must start inside a room, clear of its walls");
        Box3 body{{at.x - in->x - kPlayerRadius, at.y + 0.05f, at.z - in->z - kPlayerRadius},
                  {at.x - in->x + kPlayerRadius, at.y + kPlayerHeight, at.z - in->z + kPlayerRadius}};
        for (const auto& t : in->things)
            if (t.kind == Thing::Solid && overlap3(body, t.box)) fail(f.where(), "the player would start inside " + t.label);
        return {{"position", vecJson(at)}, {"yaw", round4(yaw)}, {"room", in->name}};
    }

    const Json& compact_;
    std::string name_, where_;
    float wallHeight_ = kDefaultWallHeight, thickness_ = kDefaultThickness;
    Json floor_, wall_, ceiling_;
    std::vector<std::unique_ptr<Room>> rooms_;
    std::vector<Door> doors_;
    std::set<std::string> doorNames_;
    int autoDoors_ = 0;
    std::map<std::string, std::string> saveKeys_;
};

}  // namespace

Json expandHouse(const Json& compact) { return HouseBuilder(compact).build(); }

void installHouseExpander(SceneFiles& files) {
    SceneFiles* f = &files;
    files.addExpander("house", [f](const Json& entry) {
        Json compact;
        if (entry.contains("source")) {
            if (!entry["source"].is_string()) throw std::runtime_error("source: expected a path, got " + entry["source"].dump());
            std::string source = entry["source"].get<std::string>();
            compact = f->readDocument(source);
            if (!compact.is_object()) throw std::runtime_error(f->labelOf(source) + ": expected one house object");
        } else {
            compact = Json::object();
        }
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "expand" && it.key() != "source") compact[it.key()] = it.value();
        return expandHouse(compact);
    });
}

HouseStart houseStart(const Json& compact) {
    HouseStart s;
    if (!compact.is_object() || !compact.contains("start")) return s;
    const Json& st = compact["start"];
    const Json& p = st.value("position", Json::array());
    if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number()) {
        s.position = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        s.yaw = st.value("yaw", 0.0f);
        s.given = true;
    }
    return s;
}

std::vector<std::string> houseItemKinds() { return itemKinds(); }

}  // namespace th
