/*
 * Turns a compact house description into the full scene tree of rooms, walls, windows, doors and
 * furniture. The "house" expander merges the scene entry over an optional source file and hands
 * the result to a builder, which works in passes over shared room records. Early passes only
 * record rooms, openings and reserved zones; later ones cut walls round those openings and place
 * things clear of the zones, so the order of the passes matters. Positions inside a room count
 * from its corner with the lowest x and z. Errors name the house, room and item they concern.
 */
#include "world/houses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/scene/scene_files.h"
#include "world/houses_layout.h"

namespace th {
namespace {
using namespace house_detail;

// The house's shell (walls, floors, ceilings, windows) sits on a layer the view ray sees: untagged, it
// stops the ray and clears the prompt, so no task is done through a wall.
constexpr const char* kShellLayer = "Objects";

// A texture set a room's floor, walls or ceiling can be made of.
struct Finish {
    const char* name;
    const char* texture;
    // Empty for a finish without a normal map.
    const char* bump;
    // Copied to Surface::tile, from which tiled() works out the repeat for each piece of wall or
    // floor.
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

// "#rrggbb" (the default finish in that colour), a finish name, or {"finish": ..., "color": ...}.
// A window pane shows the garden outside; it glows a little, as daylight outshines the room's lamps.
Look outsideView() {
    Look l = textured("Textures/Window View", hex(0xffffff));
    l.smoothness = 0.3f;
    l.emission = hex(0x30343a);
    return l;
}

// Resolves a colour, a finish name or an object with either into a look and a tile size. With the
// default "paint", "#f6ead2" gives the paint texture in that colour, while "tile" gives the tile
// texture in the default colour. The caller supplies the default finish because floors, walls and
// ceilings differ in it.
Surface readSurface(const Json& j, const std::string& where, const char* defaultFinish) {
    std::string finish = defaultFinish;
    Rgba colour;
    // The emptiness test comes before reading the first character. An empty string goes on as a
    // finish name and ends in the unknown finish error.
    if (j.is_string() && !j.get<std::string>().empty() && j.get<std::string>()[0] == '#') {
        try {
            colour = parseColour(j);
        } catch (const std::exception& e) {
            // Reports the parser's message again with the room and key in front, so the author of
            // the house can find the entry.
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
    // Reached only when no finish matched; the message lists the names that would have worked.
    std::string known;
    for (const auto& fin : kFinishes) known += (known.empty() ? "" : ", ") + std::string(fin.name);
    fail(where, "unknown finish " + inQuotes(finish) + " (known: " + known + ")");
}

// A door as its room lists it; the leaf is the object the view ray sees and whose name holds the state.
struct Door {
    // The room whose "doors" list holds the entry. Side and s refer to its walls, and s is the
    // middle of the doorway along that wall.
    Room* owner = nullptr;
    Side side = Side::North;
    float s = 0, width = kDoorWidth, height = kDoorHeight;
    // The second string is the prefix for error messages about this door.
    std::string leaf, where;
    bool swingIntoOwner = true;
    Look look;
};

// Builds one house: rooms first, then the openings doors and windows cut, the shells, the doors, and
// last each room's furniture and tasks, so every check sees what is already there.
class HouseBuilder {
public:
    // Only references are kept, and each room also keeps a pointer to its entry in the
    // description, so both arguments must outlive the builder.
    HouseBuilder(const Json& compact, const FurnitureCatalogue& furniture)
        : compact_(compact), furniture_(furniture) {}

    // Runs all the passes and returns the finished tree. Call it once per builder, as the rooms'
    // children are moved out at the end.
    Json build() {
        // Read by hand before any checking, so that even a house with a missing or wrong name gets
        // a usable prefix in its errors.
        std::string name = compact_.is_object() && compact_.contains("name") && compact_["name"].is_string()
                               ? compact_["name"].get<std::string>()
                               : "?";
        where_ = "house " + inQuotes(name);
        Fields top(compact_, where_,
                   {"name", "start", "wallHeight", "wallThickness", "floor", "wall", "ceiling", "rooms", "id",
                    "position", "rotation", "active"});
        name_ = top.text("name");
        wallHeight_ = top.number("wallHeight", kDefaultWallHeight, kMinWallHeight, kMaxWallHeight);
        thickness_ = top.number("wallThickness", kDefaultThickness, 0.08f, 0.4f);
        // The three defaults stay raw JSON because readRoom resolves them per room with that
        // surface's own default finish.
        floor_ = top.has("floor") ? top.raw("floor") : Json("wood");
        wall_ = top.has("wall") ? top.raw("wall") : Json("#f6ead2");
        ceiling_ = top.has("ceiling") ? top.raw("ceiling") : Json("ceiling");
        const Json& rooms = top.list("rooms");
        if (rooms.empty()) fail(where_, "a house needs at least one room in \"rooms\"");

        // Every room must be known before the overlap check and before windows and doors ask what
        // lies beyond a wall.
        for (const auto& r : rooms) readRoom(r);
        checkRoomOverlaps();
        for (auto& r : rooms_) readWindows(*r);
        // A door also cuts an opening in the neighbouring room, so all doors are read before any
        // wall is built. Otherwise a room built early would keep a solid wall behind its
        // neighbour's door.
        for (auto& r : rooms_) readDoors(*r);
        for (auto& r : rooms_) buildShell(*r);
        for (auto& d : doors_) buildDoor(d);
        // Furniture and tasks come last, when the zones of all doors and the space taken by
        // windows are already recorded in the rooms.
        for (auto& r : rooms_) {
            Fields f = roomFields(*r->entry, r->where);
            int i = 0;
            for (const auto& item : f.list("furniture")) placeFurniture(*r, item, i++, furniture_);
            i = 0;
            for (const auto& task : f.list("tasks")) placeTask(*r, task, i++, saveKeys_);
            checkCovered(*r);
        }

        Json root = {{"name", name_}, {"active", top.flag("active", false)}};
        // Copied only when given, so the result holds no made-up values for them.
        for (const char* k : {"id", "position", "rotation"})
            if (top.has(k)) root[k] = top.raw(k);
        // Runs after the furnishing because it also checks that the player does not start inside a
        // solid thing.
        if (top.has("start")) root["// start"] = readStart(top);
        Json kids = Json::array();
        // Only the room's node carries its offset in the house; everything beneath it is placed
        // relative to the room's corner.
        for (auto& r : rooms_)
            kids.push_back({{"name", r->name},
                            {"position", vecJson({r->x, 0, r->z})},
                            {"children", std::move(r->children)}});
        root["children"] = std::move(kids);
        return root;
    }

private:
    // The one list of keys a room may have, shared by the passes that open the same entry again.
    static Fields roomFields(const Json& entry, const std::string& where) {
        return Fields(entry, where,
                      {"name", "at", "size", "height", "floor", "wall", "ceiling", "doors", "windows",
                       "furniture", "tasks"});
    }

    // Reads a room's place, size and surfaces into a record; its windows, doors and contents wait
    // for later passes.
    void readRoom(const Json& entry) {
        // An entry without a name goes by its index in messages, so the first room is "#0".
        std::string label = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                ? entry["name"].get<std::string>()
                                : "#" + std::to_string(rooms_.size());
        auto r = std::make_unique<Room>();
        r->where = where_ + ": room " + inQuotes(label);
        Fields f = roomFields(entry, r->where);
        // Later passes read the lists of windows, doors, furniture and tasks through this pointer.
        r->entry = &entry;
        r->name = f.text("name");
        if (r->name.find('/') != std::string::npos)
            fail(r->where, "a room name may not hold \"/\" (it separates saved lists)");
        for (const auto& other : rooms_)
            if (other->name == r->name) fail(r->where, "two rooms have this name");
        Vec2 at = f.pair("at"), size = f.pair("size");
        if (size.x < kMinRoom || size.y < kMinRoom || size.x > kMaxRoom || size.y > kMaxRoom)
            fail(r->where, "size: each side must lie between " + formatFloat(kMinRoom) + " and " +
                               formatFloat(kMaxRoom));
        // The second number of each pair is the z direction. With at [4, 0] and size [5, 3] the
        // room spans x 4 to 9 and z 0 to 3.
        r->x = at.x;
        r->z = at.y;
        r->w = size.x;
        r->d = size.y;
        r->h = f.number("height", wallHeight_, kMinWallHeight, kMaxWallHeight);
        r->t = thickness_;
        // The room's own key wins over the house's default, and the error prefix names the key.
        auto surface = [&](const char* key, const Json& fallback, const char* finish) {
            return readSurface(f.has(key) ? f.raw(key) : fallback, r->where + ": " + key, finish);
        };
        r->floor = surface("floor", floor_, "wood");
        r->wall = surface("wall", wall_, "paint");
        r->ceiling = surface("ceiling", ceiling_, "ceiling");
        // buildShell uses these three names without claiming them, so they are taken here before
        // anything else can be.
        for (const char* fixed : {"Floor", "Ceiling", "Volume"}) r->names.insert(fixed);
        rooms_.push_back(std::move(r));
    }

    // Compares each pair of rooms once. The tolerance lets rooms share a wall line: spans 0 to 4
    // and 4 to 8 pass, because 4 is not less than 4 minus the tolerance.
    void checkRoomOverlaps() const {
        for (std::size_t i = 0; i < rooms_.size(); ++i)
            for (std::size_t j = i + 1; j < rooms_.size(); ++j) {
                const Room &a = *rooms_[i], &b = *rooms_[j];
                if (a.x < b.x + b.w - kEps && b.x < a.x + a.w - kEps && a.z < b.z + b.d - kEps &&
                    b.z < a.z + a.d - kEps)
                    fail(b.where, "overlaps room " + inQuotes(a.name));
            }
    }

    // The room on the other side of a stretch of wall, with how much of the stretch it covers.
    struct Beyond {
        Room* room = nullptr;
        // True when the stretch also keeps the corner margin from both ends of that room's wall.
        bool whole = false;
    };
    // Finds the room that backs onto the stretch s0 to s1 of a wall. It turns the stretch into
    // house coordinates, then looks for a room whose opposite wall lies on the same line and
    // overlaps it. A null room means an outside wall.
    Beyond beyond(const Room& r, Side side, float s0, float s1) const {
        float line = side == Side::North   ? r.z + r.d
                     : side == Side::South ? r.z
                     : side == Side::East  ? r.x + r.w
                                           : r.x;
        // From here on all values are house coordinates, since each room counts its walls from its
        // own corner.
        float h0 = (runsAlongX(side) ? r.x : r.z) + s0, h1 = (runsAlongX(side) ? r.x : r.z) + s1;
        for (const auto& o : rooms_) {
            if (o.get() == &r) continue;
            Side back = opposite(side);
            float oline = back == Side::North   ? o->z + o->d
                          : back == Side::South ? o->z
                          : back == Side::East  ? o->x + o->w
                                                : o->x;
            if (std::abs(oline - line) > kEps) continue;
            float lo = runsAlongX(side) ? o->x : o->z, hi = lo + o->length(back);
            // Meeting only at an end point does not count as lying beyond.
            if (h1 <= lo + kEps || h0 >= hi - kEps) continue;
            bool whole =
                h0 >= lo + o->faceMin() + kCornerMargin - kEps && h1 <= hi - o->half() - kCornerMargin + kEps;
            // The first room that overlaps is enough. A stretch that crosses from one neighbour to
            // the next keeps the margin in neither, so it comes back with whole false.
            return {o.get(), whole};
        }
        return {};
    }

    // Records a hole in one wall after checking it against the corners, the wall's height and the
    // openings already there. Openings need the corner margin between them as well, which leaves a
    // strip of wall to build. They are stored in reading order; buildShell sorts them.
    void addOpening(Room& r, Side side, Opening op, const std::string& where) {
        if (op.s0 < r.faceMin() + kCornerMargin - kEps || op.s1 > r.faceMax(side) - kCornerMargin + kEps)
            fail(where, "does not fit in the " + std::string(sideName(side)) + " wall of room " +
                            inQuotes(r.name) + " (keep it " + formatFloat(kCornerMargin) +
                            " from the corners)");
        // At least 0.1 of wall stays above the opening: a room 2.6 high takes openings up to 2.5.
        if (op.y1 > r.h - 0.1f + kEps) fail(where, "reaches above the walls of room " + inQuotes(r.name));
        for (const auto& o : r.openings[static_cast<int>(side)])
            if (op.s0 < o.s1 + kCornerMargin - kEps && o.s0 < op.s1 + kCornerMargin - kEps)
                fail(where, "overlaps " + o.label + " in the " + std::string(sideName(side)) +
                                " wall of room " + inQuotes(r.name));
        r.openings[static_cast<int>(side)].push_back(std::move(op));
    }

    // Checks each window, records its opening and builds its parts at once, since a window
    // concerns only its own room.
    void readWindows(Room& r) {
        Fields rf = roomFields(*r.entry, r.where);
        int i = 0;
        for (const auto& entry : rf.list("windows")) {
            // Windows have no names, so messages count them from 1 within the room.
            Fields f(entry, r.where + ": window " + std::to_string(++i),
                     {"wall", "offset", "width", "height", "sill", "curtains"});
            Side side = parseSide(f, "wall");
            float s = f.number("offset", 0, r.length(side));
            float width = f.number("width", 1.2f, 0.4f, 4.0f), height = f.number("height", 1.2f, 0.3f, 2.5f);
            float sill = f.number("sill", 0.9f, 0.2f, 2.0f);
            std::string label = "the " + std::string(sideName(side)) + " window at " + formatFloat(s);
            // Any room beyond the wall rules the window out, even one that covers only part of its
            // width.
            if (Beyond b = beyond(r, side, s - width / 2, s + width / 2); b.room)
                fail(f.where(), "a window belongs in an outside wall, but room " + inQuotes(b.room->name) +
                                    " lies beyond it");
            addOpening(r, side, {s - width / 2, s + width / 2, sill, sill + height, label}, f.where());
            std::optional<Rgba> curtains = f.colour("curtains");
            // These margins cover what buildWindow draws round the glass and must change with it.
            // The curtain rod is 0.8 wider than the window, hence 0.4 a side. With sill 0.9,
            // height 1.2 and curtains the top is 2.48, so the walls must be at least 2.5 high.
            float spread = curtains ? 0.4f : 0.08f, top = sill + height + (curtains ? 0.38f : 0.08f);
            if (top > r.h - 0.02f) fail(f.where(), "its frame and curtains reach above the walls");
            if (s - width / 2 - spread < r.faceMin() - kEps ||
                s + width / 2 + spread > r.faceMax(side) + kEps)
                fail(f.where(), "its frame and curtains do not fit in the wall");
            // Marks the stretch of wall the frame and curtains take up, a little more than the
            // opening itself.
            r.wallThings.push_back(
                {side, s - width / 2 - spread, s + width / 2 + spread, sill - 0.06f, top, label});
            buildWindow(r, side, s, width, height, sill, curtains);
        }
    }

    // A door is listed in one of its two rooms only. This pass cuts the opening in both, reserves
    // floor on both sides and leaves the building to buildDoor.
    void readDoors(Room& r) {
        Fields rf = roomFields(*r.entry, r.where);
        for (const auto& entry : rf.list("doors")) {
            // The fallback index counts doors across the whole house, not within the room.
            std::string label = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                    ? entry["name"].get<std::string>()
                                    : "#" + std::to_string(doors_.size());
            Door door;
            door.where = r.where + ": door " + inQuotes(label);
            Fields f(entry, door.where, {"name", "wall", "offset", "swing", "width", "height", "color"});
            door.owner = &r;
            door.side = parseSide(f, "wall");
            door.s = f.number("offset", 0, r.length(door.side));
            door.width = f.number("width", kDoorWidth, 0.8f, 1.6f);
            door.height = f.number("height", kDoorHeight, 2.0f, 2.5f);
            std::string swing = f.text("swing", "in");
            if (swing != "in" && swing != "out")
                fail(door.where, "swing: expected \"in\" or \"out\", got " + inQuotes(swing));
            door.swingIntoOwner = swing == "in";
            // A colour paints the leaf; without one it shows the wood of the door texture.
            door.look = f.colour("color") ? plain(*f.colour("color"), 0.35f) : textured("Textures/Door");
            door.look.smoothness = 0.35f;
            // The automatic name is worked out even when the entry has its own, but that uses up
            // no letter, as nextDoorName moves on only past names already taken.
            door.leaf = f.text("name", nextDoorName());
            // Also records the name. Names go out in reading order, so an entry that calls itself
            // "Door A0" is refused if an earlier unnamed door already got that name.
            checkDoorName(door);

            float s0 = door.s - door.width / 2, s1 = door.s + door.width / 2;
            Beyond b = beyond(r, door.side, s0, s1);
            if (!b.room)
                fail(door.where, "no room lies beyond the " + std::string(sideName(door.side)) +
                                     " wall of room " + inQuotes(r.name));
            if (!b.whole)
                fail(door.where, "the doorway must lie wholly within the wall of room " +
                                     inQuotes(b.room->name) + " (keep it " + formatFloat(kCornerMargin) +
                                     " from its corners)");
            addOpening(r, door.side, {s0, s1, 0, door.height, "door " + inQuotes(door.leaf)}, door.where);
            Side back = opposite(door.side);
            // Moves the middle of the doorway from this room's coordinates to the neighbour's.
            // With this room at x 0, the neighbour at x 2 and offset 3, the door stands at 1 along
            // the neighbour's wall.
            float houseAlong = (runsAlongX(door.side) ? r.x : r.z) + door.s;
            float t = houseAlong - (runsAlongX(back) ? b.room->x : b.room->z);
            // A clash in the neighbour's wall is reported against this door's entry, the one its
            // author can change.
            addOpening(
                *b.room, back,
                {t - door.width / 2, t + door.width / 2, 0, door.height, "door " + inQuotes(door.leaf)},
                door.where);
            // Keep the leaf's sweep and the way through free of furniture, on both sides.
            float sweep = door.width + 0.1f, path = 0.7f;
            // On the swing side the zone is as deep as the leaf is wide plus 0.1, so 1.0 for a
            // door 0.9 wide; the other side needs only 0.7 to walk through.
            Room& swingRoom = door.swingIntoOwner ? r : *b.room;
            Room& otherRoom = door.swingIntoOwner ? *b.room : r;
            Side swingSide = door.swingIntoOwner ? door.side : back;
            float swingS = door.swingIntoOwner ? door.s : t, otherS = door.swingIntoOwner ? t : door.s;
            swingRoom.things.push_back(
                {Thing::Zone,
                 swingRoom.faceBox(swingSide, swingS - door.width / 2 - 0.05f,
                                   swingS + door.width / 2 + 0.05f, 0, sweep, 0, door.height),
                 "the swing of door " + inQuotes(door.leaf)});
            otherRoom.things.push_back({Thing::Zone,
                                        otherRoom.faceBox(opposite(swingSide), otherS - door.width / 2,
                                                          otherS + door.width / 2, 0, path, 0, door.height),
                                        "the way through door " + inQuotes(door.leaf)});
            doors_.push_back(std::move(door));
        }
    }

    // "Door A0", "Door B0", ... "Door Z0", "Door AA0": letters only, so the state digit stays the only digit.
    std::string nextDoorName() {
        // The counter stays put on return. It is checkDoorName that records the name, and the next
        // call then steps past it.
        for (;; ++autoDoors_) {
            std::string letters;
            // Counts like spreadsheet columns. For 25 it gives "Z" and stops at -1; for 26 it puts
            // down "A", goes on with 26 / 26 - 1 = 0 and puts another "A" in front.
            for (int n = autoDoors_; n >= 0; n = n / 26 - 1)
                letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
            std::string cand = "Door " + letters + "0";
            if (!doorNames_.count(cand)) return cand;
        }
    }

    // The leaf's name carries the door's state in its last character, and the state flip rewrites every 0 and
    // 1 in it: a shut door's name ends in "0" and holds no other 0 or 1.
    void checkDoorName(const Door& door) {
        const std::string& n = door.leaf;
        if (n.back() != '0')
            fail(door.where, "a door name ends in \"0\", the shut state (for example \"Door A0\")");
        // The first 0 or 1 must be the last character, so "Door 2A0" passes and "Door 10" does
        // not.
        if (n.find_first_of("01") != n.size() - 1)
            fail(door.where,
                 "a door name may hold 0 or 1 only as its last character (\"Door 10\" would flip wrongly)");
        if (n.find('/') != std::string::npos) fail(door.where, "a door name may not hold \"/\"");
        if (!doorNames_.insert(n).second) fail(door.where, "two doors have this name");
    }

    // Builds the floor, the ceiling, the volume that names the room, and the four walls with their
    // skirting. Each room builds only its own half of a wall's thickness, so two neighbours
    // together make the full wall, each side with its own finish.
    void buildShell(Room& r) {
        auto& kids = r.children;
        // The slab is 0.1 thick and centred at -0.05, so its top, the walking surface, lies at y
        // 0.
        Json floor = meshObject("Floor", {r.w / 2, -0.05f, r.d / 2}, {r.w, 0.1f, r.d}, "Box",
                                tiled(r.floor, r.w, r.d));
        floor["tag"] = "Floor";
        floor["layer"] = kShellLayer;
        floor["components"].push_back(unitCollider());
        kids.push_back(floor);
        Json ceiling = meshObject("Ceiling", {r.w / 2, r.h + 0.05f, r.d / 2}, {r.w, 0.1f, r.d}, "Box",
                                  tiled(r.ceiling, r.w, r.d));
        ceiling["layer"] = kShellLayer;
        ceiling["components"].push_back(unitCollider());
        kids.push_back(ceiling);
        // The trigger RoomDetector reacts to, on the layer it expects by default. It is smaller
        // than the room by a wall's thickness, so the volumes of neighbouring rooms do not touch
        // inside the wall.
        kids.push_back(
            {{"name", "Volume"},
             {"layer", "Rooms"},
             {"position", vecJson({r.w / 2, r.h / 2, r.d / 2})},
             {"components", Json::array({boxCollider({0, 0, 0}, {r.w - r.t, r.h, r.d - r.t}, true)})}});
        Look skirting = plain(hex(0xfbf8f2), 0.4f);
        for (Side side : kSides) {
            // A copy, so sorting leaves the room's own list in reading order.
            auto ops = r.openings[static_cast<int>(side)];
            std::sort(ops.begin(), ops.end(), [](const Opening& a, const Opening& b) { return a.s0 < b.s0; });
            // Walls along x run the full width and take the corners; the other two start and end
            // half a wall in, so no corner is built twice.
            float start = runsAlongX(side) ? 0 : r.half(), end = runsAlongX(side) ? r.w : r.d - r.half();
            std::string base = sideTitle(side) + " Wall";
            auto piece = [&](float s0, float s1, float y0, float y1, bool skirt) {
                // Drops pieces under a millimetre, such as the empty one below a doorway, whose
                // opening starts at the floor.
                if (s1 - s0 < 0.001f || y1 - y0 < 0.001f) return;
                // The negative offset puts the middle of the piece behind the visible face, so its
                // front lies flush with that face.
                Vec3 c = r.facePoint(side, (s0 + s1) / 2, (y0 + y1) / 2, -r.half() / 2);
                Vec3 size =
                    runsAlongX(side) ? Vec3(s1 - s0, y1 - y0, r.half()) : Vec3(r.half(), y1 - y0, s1 - s0);
                Json wall = meshObject(r.claim(r.freshName(base, false), r.where), c, size, "Box",
                                       tiled(r.wall, s1 - s0, y1 - y0));
                wall["layer"] = kShellLayer;
                wall["components"].push_back(unitCollider());
                kids.push_back(wall);
                // Clipped to the visible faces, so the skirting does not run on into the corner.
                float k0 = std::max(s0, r.faceMin()), k1 = std::min(s1, r.faceMax(side));
                if (!skirt || k1 - k0 < 0.01f) return;
                Vec3 kc = r.facePoint(side, (k0 + k1) / 2, 0.05f, 0.0075f);
                Vec3 ks = runsAlongX(side) ? Vec3(k1 - k0, 0.1f, 0.015f) : Vec3(0.015f, 0.1f, k1 - k0);
                kids.push_back(meshObject(r.claim(r.freshName(base + " Skirting", false), r.where), kc, ks,
                                          "Box", skirting));
            };
            // Sweeps along the wall from opening to opening. For a wall from 0 to 5 and 2.6 high,
            // with a door from 2 to 2.9 and 2.1 high, it makes 0 to 2 at full height, 2 to 2.9
            // above 2.1, nothing below the door, and finally 2.9 to 5.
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

    // Lays the parts out with x along the wall, y up from the floor and z into the room, z 0 being
    // the wall's face; the group is then turned and moved to its wall.
    void buildWindow(Room& r, Side side, float s, float ww, float wh, float sill,
                     std::optional<Rgba> curtains) {
        Look frame = plain(hex(0xfbf8f2), 0.4f);
        // The middle of this room's half of the wall, where the glass and its bars sit.
        float back = -r.half() / 2;
        std::vector<Part> parts{
            box("Glass", {0, sill + wh / 2, back}, {ww, wh, 0.02f}, outsideView()),
            box("Sill", {0, sill - 0.02f, (0.08f - r.half()) / 2}, {ww + 0.16f, 0.04f, r.half() + 0.08f},
                frame),
            box("Frame Top", {0, sill + wh + 0.03f, 0.01f}, {ww + 0.12f, 0.06f, 0.02f}, frame),
            box("Frame Left", {-ww / 2 - 0.03f, sill + wh / 2, 0.01f}, {0.06f, wh, 0.02f}, frame),
            box("Frame Right", {ww / 2 + 0.03f, sill + wh / 2, 0.01f}, {0.06f, wh, 0.02f}, frame),
            box("Mullion", {0, sill + wh / 2, back}, {0.04f, wh, 0.04f}, frame),
            box("Transom", {0, sill + wh * 0.62f, back}, {ww, 0.04f, 0.04f}, frame),
        };
        if (curtains) {
            // The rod hangs 0.3 above the glass, within the 0.38 readWindows allows for.
            float top = sill + wh + 0.3f;
            parts.push_back(
                box("Curtain Rod", {0, top, 0.09f}, {ww + 0.8f, 0.025f, 0.025f}, plain(hex(0x8a6a4a))));
            // Each curtain is 0.36 wide and centred 0.18 outside the glass, so its inner edge
            // meets the glass and the view stays open.
            for (float sx : {-1.0f, 1.0f})
                parts.push_back(box("Curtain", {sx * (ww / 2 + 0.18f), (sill + top) / 2, 0.06f},
                                    {0.36f, top - sill, 0.04f}, plain(*curtains, 0.1f)));
        }
        Json window = partJson(group("", r.facePoint(side, s, 0, 0), parts));
        window["name"] = r.claim(r.freshName(sideTitle(side) + " Window", false), r.where);
        window["rotation"] = vecJson({0, yawFacing(inward(side)), 0});
        window["layer"] = kShellLayer;
        // One box fills the hole in this room's half of the wall, so the window stops the view ray
        // and the player as the wall does.
        window["components"] =
            Json::array({boxCollider({0, sill + wh / 2, back}, {ww, wh, r.half()}, false)});
        r.children.push_back(window);
    }

    // Builds the doorway's node with the leaf, its handle and the frame. The order of children is
    // a contract: DoorScript takes child 0 of the space as the leaf, and OpenDoor takes child 0 of
    // the leaf's child 0 as the handle.
    void buildDoor(const Door& door) {
        Room& r = *door.owner;
        Vec3 along = runsAlongX(door.side) ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        Vec3 swingTo = door.swingIntoOwner ? inward(door.side) : -inward(door.side);
        // Doors open by turning the leaf to +90, whichever way they swing, so the doorway itself
        // is turned to suit. Two of the four yaws lay local x along the wall, and only one of
        // those makes the leaf point to the swing side at 90. The hinge side follows from that
        // choice.
        float yaw = 0;
        for (float y : {0.0f, 90.0f, 180.0f, 270.0f}) {
            Quat q = yawQuat(y);
            if (std::abs(glm::dot(q * kRight, along)) > 0.99f &&
                glm::dot(q * yawQuat(90) * kRight, swingTo) > 0.99f)
                yaw = y;
        }
        // The drawn leaf is smaller than the doorway, leaving a gap of 0.02 at each side so it
        // does not scrape the frame.
        const float w = door.width, h = door.height, lw = w - 0.04f, lh = h - 0.03f, thick = 0.045f;
        Look brass = plain(hex(0xd4a84b), 0.8f), trim = plain(hex(0xfbf8f2), 0.4f);
        Look inset = door.look;
        inset.color = shade(door.look.color, 1.06f);

        Part handle = group("Handle", {0, 0, 0},
                            {box("Spindle", {0, 0, 0}, {0.02f, 0.02f, thick + 0.06f}, brass),
                             box("Grip", {-0.06f, 0, thick / 2 + 0.028f}, {0.13f, 0.022f, 0.022f}, brass),
                             box("Grip", {-0.06f, 0, -thick / 2 - 0.028f}, {0.13f, 0.022f, 0.022f}, brass)});
        Part hardware =
            group("Hardware", {lw - 0.08f, 1.0f, 0},
                  {handle, box("Plate", {0, 0, thick / 2 + 0.002f}, {0.045f, 0.16f, 0.004f}, brass),
                   box("Plate", {0, 0, -thick / 2 - 0.002f}, {0.045f, 0.16f, 0.004f}, brass)});
        // Hardware goes first in this list, and the handle first within it, because OpenDoor finds
        // the handle by position.
        std::vector<Part> leafParts{hardware,
                                    box("Panel", {lw / 2, 0.02f + lh / 2, 0}, {lw, lh, thick}, door.look)};
        for (float face : {-1.0f, 1.0f}) {
            leafParts.push_back(box("Inset", {lw / 2, 0.02f + lh * 0.72f, face * (thick / 2 + 0.003f)},
                                    {lw - 0.24f, lh * 0.34f, 0.006f}, inset));
            leafParts.push_back(box("Inset", {lw / 2, 0.02f + lh * 0.28f, face * (thick / 2 + 0.003f)},
                                    {lw - 0.24f, lh * 0.4f, 0.006f}, inset));
        }
        // The leaf's origin lies at its hinge edge and its parts extend along +x, so turning it
        // about y swings it like a door.
        Json leaf = partJson(group(door.leaf, {-w / 2 + 0.02f, 0, 0}, leafParts));
        leaf["tag"] = "Door";
        leaf["layer"] = "Objects";
        // The shut leaf's collider fills the whole doorway, the hair of air round the drawn leaf included,
        // so a shut door stops the view ray and nothing is done through its cracks.
        leaf["components"] = Json::array({boxCollider({w / 2 - 0.02f, h / 2, 0}, {w, h, thick}, false)});

        // The frame is 0.03 deeper than the wall, so it stands out 0.015 on each side.
        float depth = r.t + 0.03f;
        Json frame =
            Json::array({partJson(box("Frame Left", {-w / 2 - 0.035f, (h + 0.07f) / 2, 0},
                                      {0.07f, h + 0.07f, depth}, trim)),
                         partJson(box("Frame Right", {w / 2 + 0.035f, (h + 0.07f) / 2, 0},
                                      {0.07f, h + 0.07f, depth}, trim)),
                         partJson(box("Frame Top", {0, h + 0.035f, 0}, {w + 0.14f, 0.07f, depth}, trim))});
        // Drops the state digit and any spaces before it: "Door A0" gives "Door A Doorway". The
        // space's name thus stays true when the leaf's name flips.
        std::string spaceName = door.leaf.substr(0, door.leaf.size() - 1);
        while (!spaceName.empty() && spaceName.back() == ' ') spaceName.pop_back();
        // Centred in the full wall's thickness, between the two rooms. The trigger is 1.8 deeper
        // than the wall, so it reaches 0.9 into each room and notices someone before they are in
        // the doorway.
        Json space = {{"name", r.claim(spaceName + " Doorway", door.where)},
                      {"layer", "Ignore Raycast"},
                      {"position", vecJson(r.facePoint(door.side, door.s, 0, -r.half()))},
                      {"rotation", vecJson({0, yaw, 0})},
                      {"components", Json::array({{{"type", "DoorScript"}},
                                                  boxCollider({0, h / 2, 0}, {w, h, r.t + 1.8f}, true)})}};
        // The leaf must stay first, ahead of the frame, for DoorScript.
        Json kids = Json::array({leaf});
        for (auto& f : frame) kids.push_back(f);
        space["children"] = kids;
        r.children.push_back(space);
    }

    // Checks that the player fits where the house starts them and returns the place with the name
    // of its room. The position is in house coordinates.
    Json readStart(const Fields& top) const {
        Fields f(top.raw("start"), where_ + ": start", {"position", "yaw"});
        if (!f.has("position")) fail(f.where(), "missing \"position\"");
        const Json& p = f.raw("position");
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            fail(f.where(), "position: expected [x, y, z], got " + p.dump());
        Vec3 at{p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        float yaw = f.number("yaw", 0, -360, 360);
        const Room* in = nullptr;
        // The player's radius is kept clear of each wall face. Rooms do not overlap, so at most
        // one can match.
        for (const auto& r : rooms_)
            if (at.x > r->x + r->half() + kPlayerRadius && at.x < r->x + r->w - r->half() - kPlayerRadius &&
                at.z > r->z + r->half() + kPlayerRadius && at.z < r->z + r->d - r->half() - kPlayerRadius)
                in = r.get();
        if (!in) fail(f.where(), "the player must start inside a room, clear of its walls");
        // The player's body as a box in the room's coordinates. It begins 0.05 above the feet, so
        // flat things underfoot do not count.
        Box3 body{{at.x - in->x - kPlayerRadius, at.y + 0.05f, at.z - in->z - kPlayerRadius},
                  {at.x - in->x + kPlayerRadius, at.y + kPlayerHeight, at.z - in->z + kPlayerRadius}};
        // Only solid things matter here; starting within a door's reserved zone is allowed.
        for (const auto& t : in->things)
            if (t.kind == Thing::Solid && overlap3(body, t.box))
                fail(f.where(), "the player would start inside " + t.label);
        return {{"position", vecJson(at)}, {"yaw", round4(yaw)}, {"room", in->name}};
    }

    const Json& compact_;
    const FurnitureCatalogue& furniture_;
    std::string name_, where_;
    float wallHeight_ = kDefaultWallHeight, thickness_ = kDefaultThickness;
    // Raw defaults for rooms that do not set these surfaces themselves.
    Json floor_, wall_, ceiling_;
    // Held by pointer so a Room keeps its address while the list grows; doors and Beyond point at
    // rooms.
    std::vector<std::unique_ptr<Room>> rooms_;
    std::vector<Door> doors_;
    // Every leaf name in use, given or automatic, across the house.
    std::set<std::string> doorNames_;
    int autoDoors_ = 0;
    // One map for the whole house, passed to placeTask for the tasks of every room.
    std::map<std::string, std::string> saveKeys_;
};

}  // namespace

// Uses a fresh builder for each house, so no names or counters carry over from one to the next.
Json expandHouse(const Json& compact, const FurnitureCatalogue& furniture) {
    return HouseBuilder(compact, furniture).build();
}

// Teaches the scene loader to replace an entry that asks for "house" with the tree expandHouse
// builds. The expander keeps a plain pointer to files, which must still exist whenever it runs.
void installHouseExpander(SceneFiles& files) {
    SceneFiles* f = &files;
    // Read on the first house (a failure is reported with that house's scene, and tried again on the
    // next), then kept for every house after it.
    // Houses may be expanded on several threads at once (a scene's deferred houses are checked so).
    struct Shared {
        std::mutex mutex;
        std::optional<FurnitureCatalogue> furniture;
    };
    // Shared ownership lets every copy of the expander use one lock and one catalogue.
    auto shared = std::make_shared<Shared>();
    files.addExpander("house", [f, shared](const Json& entry) {
        const FurnitureCatalogue* furniture = nullptr;
        {
            std::lock_guard lock(shared->mutex);
            // If loading throws, the optional stays empty, which is what makes the next house try
            // again.
            if (!shared->furniture) shared->furniture = FurnitureCatalogue::load(*f);
            // The pointer is used after the lock is released. That holds because the catalogue,
            // once loaded, is not replaced or cleared.
            furniture = &*shared->furniture;
        }
        Json compact;
        if (entry.contains("source")) {
            if (!entry["source"].is_string())
                throw std::runtime_error("source: expected a path, got " + entry["source"].dump());
            std::string source = entry["source"].get<std::string>();
            compact = f->readDocument(source);
            if (!compact.is_object())
                throw std::runtime_error(f->labelOf(source) + ": expected one house object");
        } else {
            compact = Json::object();
        }
        // Keys of the scene entry override those of the source file, so one file can serve several
        // placements. A key is replaced whole: giving "rooms" here drops the file's entire list.
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "expand" && it.key() != "source") compact[it.key()] = it.value();
        return expandHouse(compact, *furniture);
    });
}

// Reads the start from a compact description without building the house. Unlike readStart it
// reports nothing: a missing or malformed position leaves given false, and a missing yaw counts as
// 0.
HouseStart houseStart(const Json& compact) {
    HouseStart s;
    if (!compact.is_object() || !compact.contains("start") || !compact["start"].is_object()) return s;
    const Json& st = compact["start"];
    const Json& p = st.value("position", Json::array());
    if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number()) {
        s.position = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
        s.yaw = st.contains("yaw") && st["yaw"].is_number() ? st["yaw"].get<float>() : 0.0f;
        s.given = true;
    }
    return s;
}

}  // namespace th
