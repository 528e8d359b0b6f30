/*
 * Turns one furniture or task entry of a room into a JSON object in the room's children, after
 * checking that it fits. Each entry goes through the same path: read its fields, work out a
 * position and yaw, claim a name, test the space it takes, then build the object. The Room carries
 * the shared state, since every accepted entry leaves its name and its box behind for later
 * entries to be tested against. Failures throw with the room and entry named, and what was already
 * recorded stays in the Room.
 */
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "world/houses_layout.h"

namespace th::house_detail {
namespace {

// Returns the verb that says what `a` does to `b`, or an empty string when the two may share the
// space. The lambda matches kinds in either order, so swapping the arguments changes the wording
// but not the verdict. Pairs not listed, such as a solid on a rug or a rug in a zone, are allowed.
std::string conflict(const Thing& a, const Thing& b) {
    auto is = [&](Thing::Kind x, Thing::Kind y) {
        return (a.kind == x && b.kind == y) || (a.kind == y && b.kind == x);
    };
    // Two solids are compared in all three axes, so a lamp with an elevation of 0.8 can stand on a
    // table 0.8 high. This has to return before the footprint test below, which ignores height.
    if (is(Thing::Solid, Thing::Solid)) return overlap3(a.box, b.box) ? "overlaps" : "";
    if (!overlapXZ(a.box, b.box)) return "";
    // Height plays no part here: a raised solid still blocks a zone under it.
    if (is(Thing::Solid, Thing::Zone)) return "blocks";
    if (is(Thing::Solid, Thing::Patch)) return a.kind == Thing::Patch ? "lies under" : "covers";
    if (is(Thing::Rug, Thing::Patch)) return a.kind == Thing::Patch ? "lies on" : "covers";
    if (is(Thing::Rug, Thing::Rug) || is(Thing::Patch, Thing::Patch) || is(Thing::Ceiling, Thing::Ceiling))
        return "overlaps";
    return "";
}

// Adds a floor thing after checking it against the room's bounds and what is already there.
void addThing(Room& r, Thing t, const std::string& where) {
    const Box3& b = t.box;
    // The limits are the inner faces of the walls: a room 4 wide with walls 0.16 thick accepts x
    // from 0.08 to 3.92, give or take kEps. Zones are exempt and may reach past them.
    float lo = r.faceMin() - kEps;
    if (t.kind != Thing::Zone &&
        (b.lo.x < lo || b.lo.z < lo || b.hi.x > r.w - r.half() + kEps || b.hi.z > r.d - r.half() + kEps))
        fail(where, "sticks out of room " + inQuotes(r.name) + " (its footprint runs " + formatFloat(b.lo.x) +
                        ".." + formatFloat(b.hi.x) + " x " + formatFloat(b.lo.z) + ".." +
                        formatFloat(b.hi.z) + ")");
    if (b.hi.y > r.h + kEps && t.kind != Thing::Ceiling)
        fail(where, "is taller than room " + inQuotes(r.name));
    // Only things added earlier are seen, so each pair is tested once, when its second member
    // arrives. The default pair of -1 never counts as a match.
    for (const auto& o : r.things) {
        if (t.pair >= 0 && t.pair == o.pair) continue;
        std::string clash = conflict(t, o);
        if (!clash.empty()) fail(where, clash + " " + o.label);
    }
    r.things.push_back(std::move(t));
}

// Checks a thing on a wall against the wall's ends, floor, ceiling, openings and the things
// already on it, then records it. Along the wall it stays 0.02 clear of the side walls: with a
// length of 4 and a thickness of 0.16 it must lie within 0.10 .. 3.90.
void addWallThing(Room& r, WallThing t, const std::string& where) {
    if (t.s0 < r.faceMin() + 0.02f - kEps || t.s1 > r.faceMax(t.side) - 0.02f + kEps)
        fail(where,
             "does not fit in the " + std::string(sideName(t.side)) + " wall of room " + inQuotes(r.name));
    if (t.y0 < 0.05f - kEps || t.y1 > r.h - 0.02f + kEps)
        fail(where, "does not fit between the floor and the ceiling");
    // `openings` is indexed by the numeric value of Side, so the order of that enum matters.
    // Openings need a gap of 0.05 on every side, while two wall things may touch edge to edge.
    for (const auto& o : r.openings[static_cast<int>(t.side)])
        if (t.s0 < o.s1 + 0.05f && o.s0 < t.s1 + 0.05f && t.y0 < o.y1 + 0.05f && o.y0 < t.y1 + 0.05f)
            fail(where, "overlaps " + o.label);
    for (const auto& o : r.wallThings)
        if (o.side == t.side && t.s0 < o.s1 - kEps && o.s0 < t.s1 - kEps && t.y0 < o.y1 - kEps &&
            o.y0 < t.y1 - kEps)
            fail(where, "overlaps " + o.label);
    r.wallThings.push_back(std::move(t));
}

// Shared by floor and wall patches; the caller's default sizes pass through it as well.
void checkPatchSize(Vec2 size, const std::string& where) {
    if (size.x < 0.2f || size.y < 0.2f || size.x > 3 || size.y > 3)
        fail(where, "size: each side must lie between 0.2 and 3");
}

// A bucket stands on a dust sheet, so it does not start its placing mode (which begins when it touches a
// floor) as soon as the house appears.
void emitBucket(Room& r, const Item& item, const Fields& f, const std::string& name, Vec3 pos, float yaw,
                const std::string& where) {
    // The sheet and the bucket are put at fixed heights below, so an elevation would have no
    // effect.
    if (f.has("elevation")) fail(where, "a bucket stands on the floor");
    Box3 sheet{{pos.x - 0.35f, 0, pos.z - 0.35f}, {pos.x + 0.35f, 0.012f, pos.z + 0.35f}};
    // The bucket was the last thing added; its own sheet may lie under it.
    int pair = static_cast<int>(r.things.size());
    // The number of things so far serves as the pair id. The list only grows, so no two buckets
    // get the same one: a bucket stored as the fifth thing gets 5, and the next bucket at least 7.
    // The sheet is a Patch, so without the shared id it would be refused for lying under its own
    // bucket. For the same reason a bucket cannot stand on a rug.
    r.things.back().pair = pair;
    addThing(r, {Thing::Patch, sheet, "the dust sheet of " + inQuotes(name), pair}, where);
    // Centred at half its thickness, the sheet spans 0 .. 0.012 above the floor. Its name is
    // claimed too, so an entry already called by the bucket's name plus " Sheet" makes this fail.
    Json cloth = meshObject(r.claim(name + " Sheet", where), {pos.x, 0.006f, pos.z}, {0.7f, 0.012f, 0.7f},
                            "Box", plain(hex(0xe9e4d8), 0.05f));
    cloth["rotation"] = vecJson({0, yaw, 0});
    cloth["components"].push_back(unitCollider());
    r.children.push_back(cloth);

    // The origin is 0.015 up, 3 mm above the top of the sheet, and replaces the height in `pos`.
    Part root = group(name, {pos.x, 0.015f, pos.z}, item.parts);
    root.rot = {0, yaw, 0};
    Json o = partJson(root);
    o["tag"] = "Bucket";
    o["layer"] = "Bucket";
    Box3 b = item.bounds();
    // Assigns the whole component list; the collider is fitted to the bounds of the item's parts,
    // in its own unrotated coordinates.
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

}  // namespace

// Things on a wall must stay in view: no furniture pushed up against the wall in front of them.
void checkCovered(const Room& r) {
    // Compares what has been placed by the time of the call, so it belongs after the last
    // furniture and wall thing. The tested box reaches kHideDepth out from the wall at the thing's
    // own height: a cabinet 0.8 high may stand below a picture that starts at 1.3.
    for (const auto& wt : r.wallThings) {
        Box3 front = r.faceBox(wt.side, wt.s0, wt.s1, 0, kHideDepth, wt.y0, wt.y1);
        for (const auto& t : r.things)
            if (t.kind == Thing::Solid && overlap3(front, t.box))
                fail(r.where, t.label + " stands in front of " + wt.label);
    }
}

// Places one furniture entry. The item's mount decides which keys are allowed and how the position
// is found, and whether the result is checked as a wall thing or as a floor or ceiling thing.
void placeFurniture(Room& r, const Json& entry, int index, const FurnitureCatalogue& furniture) {
    // This label is needed for error messages before the entry has been validated, hence the type
    // tests. It falls back from the name to the item kind to "#" and the index.
    std::string label = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                            ? entry["name"].get<std::string>()
                        : entry.is_object() && entry.contains("item") && entry["item"].is_string()
                            ? entry["item"].get<std::string>()
                            : "#" + std::to_string(index);
    std::string where = r.where + ": furniture " + inQuotes(label);
    Fields f(entry, where,
             {"item", "name", "at", "wall", "offset", "facing", "elevation", "height", "moveable", "color",
              "accent", "size"});
    std::string kind = f.text("item");
    Item item;
    try {
        item = makeItem(furniture, kind, {f.colour("color"), f.colour("accent"), f.pairIf("size")});
    } catch (const std::runtime_error& e) {
        fail(where, e.what());
    }
    // The item's own default is tested against canMove too, not just a value given in the entry.
    bool moveable = f.flag("moveable", item.moveableByDefault);
    if (moveable && !item.canMove) fail(where, "a " + kind + " cannot be moveable");
    if (f.has("wall") && f.has("at")) fail(where, "give either \"at\" or \"wall\" with \"offset\", not both");
    if (f.has("wall") && f.has("facing"))
        fail(where, "an item placed by a wall faces into the room; drop \"facing\"");
    if (item.mount != Mount::Floor && f.has("elevation"))
        fail(where, "only floor items take an \"elevation\"");
    if (item.mount != Mount::Wall && f.has("height")) fail(where, "only wall items take a \"height\"");

    Box3 local = item.bounds();
    float yaw = 0;
    Vec3 pos;
    std::optional<WallThing> onWall;
    if (item.mount == Mount::Wall) {
        if (!f.has("wall")) fail(where, "a " + kind + " hangs on a wall: give \"wall\" and \"offset\"");
        Side side = parseSide(f, "wall");
        float s = f.number("offset", 0, r.length(side));
        // number() does not range-check a fallback, so a default height too great for a low room
        // is caught later by addWallThing.
        float y = f.number("height", item.defaultHeight, 0.1f, r.h);
        yaw = yawFacing(inward(side));
        pos = r.facePoint(side, s, y, 0.003f);
        // Turning the item to face the room can mirror its x axis along the wall, as on the north
        // side. The wider half is therefore reserved on both sides: bounds of -0.3 .. 0.5 at
        // offset 2 take 1.5 .. 2.5.
        float halfW = std::max(-local.lo.x, local.hi.x);
        onWall = WallThing{side,           s - halfW,      s + halfW,
                           y + local.lo.y, y + local.hi.y, kind + " " + inQuotes(label)};
    } else if (f.has("wall")) {
        if (item.mount == Mount::Ceiling) fail(where, "a " + kind + " hangs from the ceiling: give \"at\"");
        Side side = parseSide(f, "wall");
        float s = f.number("offset", 0, r.length(side));
        yaw = yawFacing(inward(side));
        // The item's back is at its lowest local z, so the origin moves out by that much plus 1
        // cm. With a back at -0.3 the origin is 0.31 from the wall's face and the back 0.01.
        pos = r.facePoint(side, s, f.number("elevation", 0, 0, r.h), -local.lo.z + 0.01f);
    } else {
        Vec2 at = f.pair("at");
        // Degrees need not be a multiple of 90. placeBox then gives the upright box around the
        // turned item, so a square 1 x 1 item at 45 degrees takes about 1.41 x 1.41.
        yaw = readFacing(f);
        float y = item.mount == Mount::Ceiling ? r.h : f.number("elevation", 0, 0, r.h);
        pos = {at.x, y, at.y};
    }
    // Unnamed items get the catalogue label, then the label with 2, 3 and so on. A name given in
    // the entry is never renumbered: if it is taken, claim fails.
    std::string name = r.claim(f.text("name", r.freshName(item.label, false)), where);
    label = name == item.label ? kind : kind + " " + inQuotes(name);
    where = r.where + ": furniture " + inQuotes(name);
    // The wall check waited until here because its label needs the final name. Wall items do not
    // enter `things`; only checkCovered compares them with the furniture.
    if (onWall) {
        onWall->label = label;
        addWallThing(r, *onWall, where);
    } else {
        // A flat item counts as a Rug, which lets solids stand on it but keeps it off patches and
        // other rugs.
        Thing::Kind k = item.mount == Mount::Ceiling ? Thing::Ceiling : item.flat ? Thing::Rug : Thing::Solid;
        addThing(r, {k, placeBox(local, yaw, pos), label}, where);
    }

    // Must directly follow addThing, because emitBucket marks the last entry of `things` as the
    // bucket. It builds its own components, so the moveable handling below does not apply.
    if (item.role == Role::Bucket) return emitBucket(r, item, f, name, pos, yaw, where);

    Part root = group(name, pos, item.parts);
    root.rot = {0, yaw, 0};
    Json o = partJson(root);
    Json comps = Json::array();
    if (item.collider) {
        // Raising the bottom can leave a very thin item with a negative height, so each side is
        // held to at least 0.02. A box of 0 .. 0.01 becomes 0.02 high around 0.015. Moveable items
        // get a trigger instead of a blocking collider.
        Box3 c = local;
        if (moveable) c.lo.y = std::max(c.lo.y, 0.02f);  // clear of the floor, so a carried copy glides
        comps.push_back(boxCollider((c.lo + c.hi) * 0.5f, glm::max(c.hi - c.lo, Vec3(0.02f)), moveable));
    }
    if (moveable) {
        o["tag"] = "moveableObj";
        o["layer"] = "Objects";
        // The script goes in front of the collider, and the body follows at the end without
        // gravity, so the item stays at the height it was placed.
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

// Places one task object. Each branch checks the space and builds `o` with a renderer already in
// its components; the shared end then adds the layer and, for patches and cracks, the tag,
// collider and script.
void placeTask(Room& r, const Json& entry, int index, std::map<std::string, std::string>& saveKeys) {
    std::string label = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                            ? entry["name"].get<std::string>()
                            : "#" + std::to_string(index);
    std::string where = r.where + ": task " + inQuotes(label);
    Fields f(entry, where, {"kind", "name", "at", "wall", "offset", "height", "size", "facing", "color"});
    std::string kind = f.text("kind");
    const std::pair<const char*, const char*> kinds[] = {
        {"bag", "Trash Bag"}, {"dirt", "Dirt Patch"}, {"mould", "Mould Patch"}, {"crack", "Cracked Wall"}};
    // Stays null for an unknown kind, which the next check reports.
    const char* base = nullptr;
    for (const auto& [k, b] : kinds)
        if (kind == k) base = b;
    if (!base) fail(where, "kind: expected bag, dirt, mould or crack, got " + inQuotes(kind));
    // Unnamed tasks are numbered from the first one on, as in "Dirt Patch 1".
    std::string name = f.text("name", r.freshName(base, true));
    where = r.where + ": task " + inQuotes(name);
    // Names are shared with the furniture of the room. As they are unique here, the key test below
    // can only clash with another room: "Bag" in "Attic" and "BagA" in "ttic" both give
    // "BagAttic".
    r.claim(name, where);
    // The saved identity of a task is its name, its room's and its house's run together.
    if (!saveKeys.emplace(name + r.name, name + "\" in room \"" + r.name).second)
        fail(where, "its save key (name + room) equals that of task \"" + saveKeys[name + r.name] + "\"");
    if (kind != "bag" && f.has("color")) fail(where, "only a bag takes a \"color\"");
    if (f.has("wall") && f.has("at")) fail(where, "give either \"at\" or \"wall\" with \"offset\", not both");

    Json o;
    if (kind == "bag") {
        if (f.has("wall") || f.has("size") || f.has("height"))
            fail(where, "a bag stands on the floor: give \"at\"");
        Vec2 at = f.pair("at");
        float yaw = readFacing(f);
        Vec3 scale{0.42f, 0.52f, 0.4f};
        // The footprint of 0.42 x 0.4 repeats the x and z of `scale`; change them together, or the
        // check no longer matches the visible bag.
        addThing(r,
                 {Thing::Solid, placeBox({{-0.21f, 0, -0.2f}, {0.21f, 0.6f, 0.2f}}, yaw, {at.x, 0, at.y}),
                  "bag " + inQuotes(name)},
                 where);
        Look look = f.colour("color") ? plain(*f.colour("color"), 0.6f) : textured("Textures/Trash Bag");
        look.smoothness = 0.6f;
        Part knot = sphere("Knot", {0, 0.55f, 0}, {0.3f, 0.25f, 0.3f}, look);
        // `ear2` is copied before either is turned, then mirrored in x and in tilt.
        Part ear1 = box("Tie", {-0.14f, 0.7f, 0}, {0.12f, 0.22f, 0.1f}, look), ear2 = ear1;
        ear1.rot = {0, 0, 30};
        ear2.pos.x = 0.14f;
        ear2.rot = {0, 0, -30};
        // The centre height of 0.26 is half the vertical scale of 0.52.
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
        // The checked box ends at 0.011, the top of the decal below, which is 0.01 thick around
        // 0.006 and so starts 1 mm above the floor.
        addThing(r,
                 {Thing::Patch,
                  placeBox({{-size.x / 2, 0, -size.y / 2}, {size.x / 2, 0.011f, size.y / 2}}, yaw,
                           {at.x, 0, at.y}),
                  kind + " patch " + inQuotes(name)},
                 where);
        Look look = textured(kind == "dirt" ? "Textures/Dirt" : "Textures/Mould");
        look.smoothness = 0.1f;
        // A flat decal over the floor; its collider keeps the patch's thin box.
        o = meshObject(name, {at.x, 0.006f, at.y}, {size.x, 0.01f, size.y}, "Plane", look);
        o["rotation"] = vecJson({0, yaw, 0});
    } else {
        if (f.has("facing")) fail(where, "a patch on a wall faces into the room; drop \"facing\"");
        Side side = parseSide(f, "wall");
        float s = f.number("offset", 0, r.length(side));
        bool crack = kind == "crack";
        Vec2 size = f.pairIf("size").value_or(crack ? Vec2(1.2f, 1.0f) : Vec2(0.9f, 0.7f));
        checkPatchSize(size, where);
        float y = f.number("height", crack ? 1.3f : 1.6f, 0.1f, r.h);
        // Offset and height give the centre of the patch. A crack of the default 1.2 x 1.0 at
        // offset 3 and height 1.3 takes 2.4 .. 3.6 along the wall and 0.8 .. 1.8 up it.
        addWallThing(r,
                     {side, s - size.x / 2, s + size.x / 2, y - size.y / 2, y + size.y / 2,
                      kind + " " + inQuotes(name)},
                     where);
        float depth = crack ? 0.02f : 0.01f;
        // A flat decal facing into the room, in the room's paint for a crack, so that it and its
        // repaired look blend into the wall around it; the collider keeps the patch's thin box.
        Look look = crack ? textured("Textures/Cracked Wall", r.wall.look.color, {1, 1},
                                     "Textures/Cracked Wall Normal")
                          : textured("Textures/Mould");
        look.smoothness = 0.1f;
        // Half the depth plus 1 mm keeps the back of the box just off the wall: a crack 0.02 deep
        // reaches from 0.001 to 0.021 into the room.
        o = meshObject(name, r.facePoint(side, s, y, depth / 2 + 0.001f), {size.x, size.y, depth}, "Quad",
                       look);
        // The forward axis points into the wall, opposite to hung furniture, because the Quad
        // shows its face on the other side.
        o["rotation"] = vecJson({0, yawFacing(-inward(side)), 0});
    }
    o["layer"] = "Objects";
    // Dirt and mould share one tag and script and differ only in look and name. A bag got its tag,
    // collider and script in its own branch, so it matches neither case here.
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

}  // namespace th::house_detail
