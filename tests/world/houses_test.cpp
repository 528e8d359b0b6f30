/*
 * Expands the houses of the content folder and checks that the result can be played: rooms, doors
 * and tasks are well formed, reachable on foot and not usable through walls. houses() expands the
 * files once and keeps, for each, a tree of Obj with world transforms; the HouseContent tests read
 * that shared tree and must not change it. The HouseExpander tests start from the small
 * tinyHouse() instead, first damaging it to see the errors, then loading it through a real scene.
 * Geometry is judged from the world boxes that colliderBox() derives, so turned objects count as
 * their enclosing box.
 */
#include "world/houses.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/scene/scene_files.h"

namespace th {
namespace {

namespace fs = std::filesystem;
const fs::path kContent = TH_CONTENT_DIR;
// The house whose file holds the start pose used for all the others.
const std::string kOwnHouse = "My House";

// A file that cannot be opened gives an empty string, so the failure surfaces when the text is
// parsed.
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns the first component of the type as a pointer into o, or null when there is none; it
// stays valid as long as that Json is alive and unchanged.
const Json* component(const Json& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (const auto& c : o["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}
// An entry without "active" counts as active.
bool active(const Json& o) { return o.value("active", true); }
// The fallback covers a missing key only; a key that is there must hold at least three numbers.
Vec3 vec(const Json& o, const char* key, Vec3 fallback) {
    if (!o.contains(key)) return fallback;
    const Json& v = o[key];
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// An object of an expanded house with its world transform and family.
struct Obj {
    // Points into the house's expanded Json, which must outlive this object.
    const Json* entry = nullptr;
    const Obj* parent = nullptr;
    Mat4 world{1.0f};
    std::vector<const Obj*> kids;
    // The name is required: there is no fallback as for tag and layer.
    const std::string& name() const { return (*entry)["name"].get_ref<const std::string&>(); }
    std::string tag() const { return entry->value("tag", ""); }
    std::string layer() const { return entry->value("layer", "Default"); }
    const Json* comp(const std::string& type) const { return component(*entry, type); }
    // Takes a point, so w is 1 and the translation applies; directions need w = 0.
    Vec3 at(Vec3 local) const { return Vec3(world * Vec4(local, 1)); }
};

// An axis-aligned box. The comparisons are strict, so a point on a face is outside and boxes that
// merely touch do not overlap, which lets furniture stand flush against a wall.
struct Box {
    Vec3 lo, hi;
    bool contains(Vec3 p) const {
        return glm::all(glm::greaterThan(p, lo)) && glm::all(glm::lessThan(p, hi));
    }
    bool overlaps(const Box& o) const {
        return glm::all(glm::lessThan(lo, o.hi)) && glm::all(glm::lessThan(o.lo, hi));
    }
};

// The world box of an object's BoxCollider.
Box colliderBox(const Obj& o) {
    const Json& c = *o.comp("BoxCollider");
    Vec3 center = vec(c, "center", Vec3(0.0f)), size = vec(c, "size", Vec3(1.0f));
    // Starts inside out, so the first corner sets both ends.
    Box b{Vec3(1e9f), Vec3(-1e9f)};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the signs, for example i = 5 gives (+, -, +). All eight corners
        // are needed because a rotated box can have its extreme at any of them; a unit cube turned
        // by 45 degrees about y comes out about 1.41 wide.
        Vec3 corner = center + size * 0.5f * Vec3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1);
        Vec3 w = o.at(corner);
        b.lo = glm::min(b.lo, w);
        b.hi = glm::max(b.hi, w);
    }
    return b;
}

// One house as written, as expanded, and as a flat list of objects linked into a tree. The objects
// hold pointers to one another and into expanded, so a filled House must stay where it is;
// houses() keeps it behind a unique_ptr for that.
struct House {
    std::string file;
    Json compact, expanded;
    // A deque keeps its elements in place when it grows at the end; in a vector the parent and
    // kids pointers would dangle.
    std::deque<Obj> objs;
    const Obj* root = nullptr;

    // Adds the entry before its children, so the parent's world transform is ready when a child
    // multiplies by it and the first object is the root. The entry is kept by address and may not
    // be a temporary.
    void walk(const Json& entry, Obj* parent) {
        Obj& o = objs.emplace_back();
        o.entry = &entry;
        o.parent = parent;
        o.world = (parent ? parent->world : Mat4(1.0f)) * trs(vec(entry, "position", Vec3(0.0f)),
                                                              eulerToQuat(vec(entry, "rotation", Vec3(0.0f))),
                                                              vec(entry, "scale", Vec3(1.0f)));
        if (parent) parent->kids.push_back(&o);
        if (entry.contains("children"))
            for (const auto& c : entry["children"]) walk(c, &o);
    }
    // Results come parents first, in file order, with inactive objects included.
    std::vector<const Obj*> with(const std::string& type) const {
        std::vector<const Obj*> out;
        for (const auto& o : objs)
            if (o.comp(type)) out.push_back(&o);
        return out;
    }
    // Finds the room whose Volume box contains the point. Returns null outside the house, and also
    // within walls and doorways, which belong to no volume; callers use that to tell a doorway
    // from a room.
    const Obj* roomAt(Vec3 p) const {
        for (const Obj* room : root->kids)
            for (const Obj* k : room->kids)
                if (k->name() == "Volume" && colliderBox(*k).contains(p)) return room;
        return nullptr;
    }
};

const FurnitureCatalogue& furniture() {
    // Loaded on first use and shared, since reading the whole folder for each expansion would be
    // wasteful.
    static const FurnitureCatalogue all = FurnitureCatalogue::load(SceneFiles(kContent));
    return all;
}

// Every compact house in the content folder, expanded once.
const std::vector<std::unique_ptr<House>>& houses() {
    // Runs at the first call. If a house fails to expand, the exception leaves the static unset,
    // so the next test tries again and reports the same error.
    static const auto all = [] {
        std::vector<std::unique_ptr<House>> out;
        for (const auto& e : fs::directory_iterator(kContent / "houses")) {
            if (e.path().extension() != ".json") continue;
            auto h = std::make_unique<House>();
            h->file = e.path().stem().string();
            h->compact = SceneFiles::parseText(readText(e.path()), e.path().string());
            h->expanded = expandHouse(h->compact, furniture());
            // Has to come after expanded has its final value, since the objects point into it.
            // Moving the unique_ptr into the list later does not move the House.
            h->walk(h->expanded, nullptr);
            h->root = &h->objs.front();
            out.push_back(std::move(h));
        }
        return out;
    }();
    return all;
}
// Looks up by file name without extension, and throws so that a misspelt name cannot pass
// unnoticed.
const House& house(const std::string& name) {
    for (const auto& h : houses())
        if (h->file == name) return *h;
    throw std::runtime_error("no house " + name);
}

// The room in which the shared start pose has to land in each house; names not listed fall back to
// the drawing room.
std::string tutorialRoom(const std::string& houseName) {
    return houseName == "House 2" ? "Bedroom 2" : houseName == "House 1" ? "Jrs Bedroom" : "Drawing Room";
}

TEST(HouseContent, FourHousesExpandToInactiveTemplatesOfRooms) {
    // Fixes the number of houses, so one that goes missing from the folder is noticed; adding a
    // house means changing it.
    ASSERT_EQ(houses().size(), 4u);
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        EXPECT_EQ(h->root->name(), h->file);
        // The root is a template and stays inactive, while the objects below carry their own
        // active state.
        EXPECT_FALSE(active(*h->root->entry));
        // Direct children of the root are taken to be rooms throughout these tests, so anything
        // else placed there would be counted as one.
        ASSERT_GE(h->root->kids.size(), 4u);
        ASSERT_LE(h->root->kids.size(), 6u);
        for (const Obj* room : h->root->kids) {
            SCOPED_TRACE(room->name());
            // The slash separates the parts of a scene path such as "/Tiny/Kitchen/Volume".
            EXPECT_EQ(room->name().find('/'), std::string::npos);
            // Exactly one of each per room: roomAt() relies on the volume, and the walking grid
            // takes its extent from the floors.
            int volumes = 0, floors = 0;
            for (const Obj* k : room->kids) {
                if (k->name() == "Volume") {
                    ++volumes;
                    EXPECT_EQ(k->layer(), "Rooms");
                    ASSERT_TRUE(k->comp("BoxCollider"));
                    // A solid volume would fill the room and leave no space to walk in.
                    EXPECT_TRUE(k->comp("BoxCollider")->value("isTrigger", false));
                }
                if (k->tag() == "Floor") {
                    ++floors;
                    EXPECT_TRUE(k->comp("BoxCollider"));
                }
            }
            EXPECT_EQ(volumes, 1);
            EXPECT_EQ(floors, 1);
        }
    }
}

TEST(HouseContent, TaskObjectsRegisterUnderTheirRoomWithDistinctKeys) {
    // The component type decides which tag the object must carry.
    const std::map<std::string, std::string> tagOf = {
        {"trashBagScript", "TRASH BAG"}, {"mouldScript", "mould"}, {"plastingScript", "DryWall"}};
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        // Collected per house, because the house's name is part of the key.
        std::set<std::string> keys;
        std::map<const Obj*, std::map<std::string, int>> perRoom;
        for (const auto& [type, tag] : tagOf)
            for (const Obj* t : h->with(type)) {
                SCOPED_TRACE(t->name());
                EXPECT_EQ(t->tag(), tag);
                EXPECT_EQ(t->layer(), "Objects");
                EXPECT_TRUE(active(*t->entry)) << "an inactive task object never registers";
                EXPECT_TRUE(t->comp("BoxCollider"));
                ASSERT_TRUE(t->comp("MeshRenderer"));
                EXPECT_EQ(t->name().find('/'), std::string::npos);
                // The parent is the room, the grandparent the house.
                ASSERT_TRUE(t->parent && t->parent->parent);
                EXPECT_EQ(t->parent->parent, h->root);
                // The key is the task's, room's and house's name run together with no separator.
                // Distinct pairs can therefore still collide: "Bag" in "garden" and "Baggar" in
                // "den" both start with "Baggarden".
                EXPECT_TRUE(keys.insert(t->name() + t->parent->name() + h->root->name()).second)
                    << "save key taken twice";
                perRoom[t->parent][type]++;
                if (type == "plastingScript") {
                    // A plaster task needs a texture of its own on the script besides the two maps
                    // its material starts with.
                    EXPECT_FALSE(t->comp(type)->value("texture", "").empty());
                    const Json& mat = (*t->comp("MeshRenderer"))["materials"][0];
                    EXPECT_TRUE(mat.contains("mainTexture"));
                    EXPECT_TRUE(mat.contains("bumpMap"));
                }
            }
        for (const Obj* room : h->root->kids) {
            SCOPED_TRACE(room->name());
            // operator[] creates empty counts for a room without tasks, so such a room reads as
            // zeros and fails below instead of being skipped.
            auto& n = perRoom[room];
            EXPECT_GE(n["trashBagScript"], 1);
            EXPECT_GE(n["mouldScript"], 1);
            EXPECT_GE(n["plastingScript"], 1);
            int total = n["trashBagScript"] + n["mouldScript"] + n["plastingScript"];
            // One task of each kind already makes three; the upper bound of six is the real limit
            // on a crowded room.
            EXPECT_GE(total, 3);
            EXPECT_LE(total, 6);
        }
    }
}

TEST(HouseContent, DoorsAreWellFormedAndOpenIntoARoom) {
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        auto spaces = h->with("DoorScript");
        std::map<std::string, std::pair<std::string, bool>>
            swings;  // leaf: the room listing it, opens into it
        // Read from the compact form, since the swing direction is an instruction to the expander;
        // a door that does not give one swings "in", towards the room that lists it.
        for (const auto& room : h->compact["rooms"])
            for (const auto& d : room.value("doors", Json::array()))
                swings[d.value("name", "")] = {room["name"], d.value("swing", "in") == "in"};
        std::vector<const Obj*> obstacles;
        // Things a leaf could hit. Floors, room volumes and door spaces are left out because the
        // leaf passes over or through them; the other doors' leaves stay in, as they stand when
        // shut.
        for (const Obj* o : h->with("BoxCollider"))
            if (o->tag() != "Floor" && o->layer() != "Rooms" && !o->comp("DoorScript"))
                obstacles.push_back(o);
        // Joining n rooms takes at least n - 1 doors, for example four doors for five rooms.
        EXPECT_GE(spaces.size(), h->root->kids.size() - 1);
        std::set<const Obj*> leaves;
        for (const Obj* space : spaces) {
            SCOPED_TRACE(space->name());
            ASSERT_TRUE(space->comp("BoxCollider"));
            EXPECT_TRUE(space->comp("BoxCollider")->value("isTrigger", false));
            EXPECT_NE(space->layer(), "Objects") << "the view ray would stop at the door space";
            EXPECT_NE(space->layer(), "Bucket");
            ASSERT_FALSE(space->kids.empty());
            // The order of children matters: the door's leaf is looked up as the first child, and
            // its handle as the first child of the leaf's first child.
            const Obj* leaf = space->kids[0];
            leaves.insert(leaf);
            const std::string& n = leaf->name();
            EXPECT_EQ(leaf->tag(), "Door");
            EXPECT_EQ(leaf->layer(), "Objects");
            ASSERT_TRUE(leaf->comp("BoxCollider"));
            EXPECT_FALSE(leaf->comp("BoxCollider")->value("isTrigger", false));
            EXPECT_EQ(n.back(), '0');
            // The first 0 or 1 in the name must be its last character, so the state digit is
            // unambiguous: "Door A0" passes, while in "Door 10" the 1 comes too early.
            EXPECT_EQ(n.find_first_of("01"), n.size() - 1) << n;
            // The shut pose is zero rotation, and the open one is 90 degrees about y from there.
            EXPECT_EQ(vec(*leaf->entry, "rotation", Vec3(0.0f)), Vec3(0.0f));
            ASSERT_FALSE(leaf->kids.empty());
            ASSERT_FALSE(leaf->kids[0]->kids.empty()) << "no handle at the leaf's first child's first child";
            // The handle must rest at zero as well, the angle it returns to after a swing.
            EXPECT_EQ(vec(*leaf->kids[0]->kids[0]->entry, "rotation", Vec3(0.0f)), Vec3(0.0f));
            // The leaf swings through empty space into the room the house file names.
            const Json& c = *leaf->comp("BoxCollider");
            float width = vec(c, "size", Vec3(1.0f)).x;
            Vec3 center = vec(c, "center", Vec3(0.0f));
            // A few angles stand for the whole sweep, up to fully open.
            for (float angle : {20.0f, 45.0f, 70.0f, 90.0f}) {
                // Rebuilds the leaf's world transform with the trial angle, turning about the
                // leaf's own origin, which serves as the hinge.
                Mat4 turned = space->world * trs(vec(*leaf->entry, "position", Vec3(0.0f)),
                                                 eulerToQuat({0, angle, 0}), Vec3(1.0f));
                for (float along : {0.3f, 0.6f, 1.0f})
                    for (float y : {0.3f, 1.2f}) {
                        // Walks along the leaf from its hinge edge. With a centre at 0.45 and a
                        // width of 0.9 the three samples lie at 0.27, 0.54 and 0.9, the last being
                        // the free edge.
                        Vec3 p = Vec3(turned * Vec4(center.x - width / 2 + width * along, y, 0, 1));
                        for (const Obj* o : obstacles)
                            if (o != leaf) {
                                EXPECT_FALSE(colliderBox(*o).contains(p))
                                    << "the leaf hits " << o->name() << " at " << angle;
                            }
                    }
            }
            Mat4 open = space->world *
                        trs(vec(*leaf->entry, "position", Vec3(0.0f)), eulerToQuat({0, 90, 0}), Vec3(1.0f));
            // The free edge of the fully open leaf, 1 m up, tells which room the door opens into.
            const Obj* into = h->roomAt(Vec3(open * Vec4(center.x + width / 2, 1.0f, 0, 1)));
            ASSERT_TRUE(into) << "the leaf swings into a wall";
            ASSERT_TRUE(swings.count(n)) << "no door " << n << " in the house file";
            auto [owner, in] = swings.at(n);
            // Both sides are booleans: a door marked "in" must end in the room that lists it, any
            // other in a different room.
            EXPECT_EQ(into->name() == owner, in) << n << " opens the wrong way";
        }
        // The reverse check: a leaf tagged as a door but not first in a door space would not have
        // been examined above.
        for (const auto& o : h->objs)
            if (o.tag() == "Door") {
                EXPECT_TRUE(leaves.count(&o)) << o.name() << " is a door leaf outside a door space";
            }
    }
}

TEST(HouseContent, EveryRoomIsReachableFromTheSharedStart) {
    // Every house is entered at the player's start pose recorded in the own house.
    HouseStart start = houseStart(house(kOwnHouse).compact);
    ASSERT_TRUE(start.given);
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        // The start position is at floor height; one metre up is well within a room's volume.
        Vec3 eye = start.position + Vec3(0, 1.0f, 0);
        const Obj* first = h->roomAt(eye);
        ASSERT_TRUE(first) << "the start lies outside every room";
        EXPECT_EQ(first->name(), tutorialRoom(h->file));
        // A rough body, 0.6 m wide and 1.7 m tall. It begins 5 cm up so that flat things on the
        // floor do not count as an obstacle.
        Box body{start.position + Vec3(-0.3f, 0.05f, -0.3f), start.position + Vec3(0.3f, 1.7f, 0.3f)};
        for (const Obj* c : h->with("BoxCollider"))
            if (c->tag() != "Floor" && c->layer() != "Rooms" && !c->comp("DoorScript")) {
                EXPECT_FALSE(colliderBox(*c).overlaps(body)) << "the player starts inside " << c->name();
            }

        std::map<const Obj*, std::set<const Obj*>> links;
        for (const Obj* space : h->with("DoorScript")) {
            // A direction, so w is 0 and the door's position is left out: the space's local z axis
            // points through the doorway.
            Vec3 across = Vec3(space->world * Vec4(0, 0, 1, 0));
            // Points 0.6 m to either side of the door lie beyond the wall, in the two rooms it
            // joins.
            const Obj* a = h->roomAt(space->at({0, 1.0f, 0}) + across * 0.6f);
            const Obj* b = h->roomAt(space->at({0, 1.0f, 0}) - across * 0.6f);
            ASSERT_TRUE(a && b && a != b) << space->name() << " does not join two rooms";
            // Stored both ways, because a door can be walked through from either side.
            links[a].insert(b);
            links[b].insert(a);
        }
        // Collects the rooms that can be reached from the start by following doors.
        std::set<const Obj*> seen{first};
        std::vector<const Obj*> todo{first};
        while (!todo.empty()) {
            const Obj* r = todo.back();
            todo.pop_back();
            // insert reports whether the room was new, so a room is queued once and circular
            // layouts still come to an end.
            for (const Obj* n : links[r])
                if (seen.insert(n).second) todo.push_back(n);
        }
        for (const Obj* room : h->root->kids)
            EXPECT_TRUE(seen.count(room)) << room->name() << " has no way in";
    }
}

// The view ray (Objects and Bucket layers, triggers included) from the eye of a player standing on any
// walkable spot of another room must meet a wall, floor, ceiling or shut door before any task: tasks are
// never done through a wall. Eyes on a 20 cm grid aim at each task's centre and at points near its corners.
template <class Walkable, class CellOf, class CentreOf>
void expectNoTaskSeenThroughAWall(const House& h, float floorY, Walkable walkable, CellOf cellOf,
                                  CentreOf centreOf, glm::ivec2 cells) {
    constexpr float kEye = 1.65f, kRay = 3.2f;  // the camera's height over the floor; the scene's ray length
    constexpr int kEvery = 4;                   // of the 5 cm cells
    // Worked out once, as the loops below test these boxes for a great many rays. Leaves are in
    // their shut position, so a closed door blocks the view.
    std::vector<std::pair<Box, const Obj*>> seen;
    for (const Obj* c : h.with("BoxCollider"))
        if (c->layer() == "Objects" || c->layer() == "Bucket") seen.emplace_back(colliderBox(*c), c);
    // Where a ray from o along unit d enters b; -1 when it misses b or starts inside it (not hit).
    auto enters = [](const Box& b, Vec3 o, Vec3 d) {
        // Keeps the stretch of the ray that lies between the two faces on each axis handled so
        // far. From x = 0 along +x, a box from 2 to 3 narrows it to t = 2 .. 3; once the stretch
        // is empty the ray misses.
        float t0 = 0, t1 = 1e9f;
        for (int a = 0; a < 3; ++a) {
            // Nearly parallel to these faces: dividing would give huge or undefined values. The
            // ray is either between them the whole way, and this axis sets no limit, or it misses.
            if (std::abs(d[a]) < 1e-7f) {
                if (o[a] <= b.lo[a] || o[a] >= b.hi[a]) return -1.0f;
                continue;
            }
            float u = (b.lo[a] - o[a]) / d[a], v = (b.hi[a] - o[a]) / d[a];
            t0 = std::max(t0, std::min(u, v));
            t1 = std::min(t1, std::max(u, v));
            if (t0 > t1) return -1.0f;
        }
        // t0 is still 0 when the ray starts inside the box or on its surface, which counts as no
        // hit.
        return t0 > 0 ? t0 : -1.0f;
    };
    for (const char* type : {"trashBagScript", "mouldScript", "plastingScript"})
        for (const Obj* t : h.with(type)) {
            Box b = colliderBox(*t);
            Vec3 mid = (b.lo + b.hi) * 0.5f;
            std::vector<Vec3> aims{mid};
            for (int i = 0; i < 8; ++i)
                aims.push_back(mid + 0.4f * (b.hi - b.lo) *
                                         Vec3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, (i & 4) ? 1 : -1));
            // Limits the search to cells from which the ray could reach the task, clipped to the
            // grid. ivec2 holds the x cell in x and the z cell in y.
            glm::ivec2 c0 = glm::max(cellOf(b.lo - kRay), 0), c1 = glm::min(cellOf(b.hi + kRay), cells - 1);
            // Holds the first offending spot; the loops stop once it is set, so a task is reported
            // once.
            std::string through;
            for (int i = c0.x; i <= c1.x && through.empty(); i += kEvery)
                for (int k = c0.y; k <= c1.y && through.empty(); k += kEvery) {
                    Vec2 p = centreOf(glm::ivec2(i, k));
                    // In a room of its own: standing in a doorway the door is open, and both rooms are in
                    // view.
                    const Obj* room = h.roomAt({p.x, 1.0f, p.y});
                    // The task's own room is left out because seeing the task from there is
                    // intended, and a null room means a doorway or a wall.
                    if (!walkable(glm::ivec2(i, k)) || !room || room == t->parent) continue;
                    Vec3 eye{p.x, floorY + kEye, p.y};
                    for (Vec3 aim : aims) {
                        Vec3 d = aim - eye;
                        // Beyond the ray's length this point cannot be hit, though another point
                        // of the same task may be nearer.
                        if (glm::length(d) > kRay) continue;
                        d = glm::normalize(d);
                        // The distance to the task's surface rather than to the aimed point inside
                        // it, so that things within the box do not count as cover.
                        float reach = enters(b, eye, d);
                        if (reach < 0) continue;
                        bool blocked = false;
                        for (const auto& [box, o] : seen) {
                            // The task's own box would be entered at exactly reach, so it is set
                            // apart rather than compared with itself.
                            float e = o == t ? -1.0f : enters(box, eye, d);
                            // Something entered before the task stops the ray. One clear line is
                            // enough to fail the spot.
                            if (e >= 0 && e < reach) {
                                blocked = true;
                                break;
                            }
                        }
                        if (!blocked) {
                            through = room->name() + " at (" + std::to_string(p.x) + ", " +
                                      std::to_string(p.y) + ")";
                            break;
                        }
                    }
                }
            EXPECT_TRUE(through.empty()) << t->parent->name() << "/" << t->name()
                                         << " is in the view ray's reach through a wall from " << through;
        }
}

// Rooms joined by doors are not enough: furniture can still leave a doorway or a task out of reach. A
// floor grid marks where the player's capsule fits between the colliders it would bump (anything taller
// than a step; door leaves swing open and bags are thrown away, so neither counts); every doorway must be
// walkable to from the start, and every task within reach of a walkable spot of its own room.
TEST(HouseContent, EveryDoorwayAndTaskCanBeWalkedToFromTheStart) {
    // In metres: the player's radius, the step that can be walked onto, the player's height and
    // the grid's cell size.
    constexpr float kRadius = 0.3f, kStep = 0.3f, kHeight = 1.7f, kCell = 0.05f;
    constexpr float kReach = 2.0f;  // across the floor, well inside the view ray's length
    HouseStart start = houseStart(house(kOwnHouse).compact);
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        std::vector<Box> solid;
        // Grows to the extent of all floors together, which then becomes the extent of the grid.
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Obj* c : h->with("BoxCollider")) {
            Box b = colliderBox(*c);
            if (c->tag() == "Floor") {
                lo = glm::min(lo, b.lo), hi = glm::max(hi, b.hi);
                continue;
            }
            if (c->layer() == "Rooms" || c->comp("DoorScript") || c->tag() == "Door" ||
                c->comp("trashBagScript"))
                continue;
            // Boxes low enough to step on, or wholly above the head, leave the way free. With the
            // start at y = 0, a rug 0.02 thick and a lamp hanging from 1.9 upwards are both
            // skipped.
            if (b.hi.y <= start.position.y + kStep || b.lo.y >= start.position.y + kHeight) continue;
            solid.push_back(b);
        }
        // Without a floor the extent is still inside out and the grid's size below would be
        // meaningless.
        ASSERT_LT(lo.x, hi.x) << "no floor";
        // One more than the whole cells, so the far edge has a cell too: 8.02 m gives 160 + 1 =
        // 161.
        const int nx = int((hi.x - lo.x) / kCell) + 1, nz = int((hi.z - lo.z) / kCell) + 1;
        auto cellOf = [&](Vec3 p) {
            // May give indexes outside the grid for points beyond the floors, so callers clamp the
            // result or ask inside().
            return glm::ivec2(int((p.x - lo.x) / kCell), int((p.z - lo.z) / kCell));
        };
        auto centreOf = [&](glm::ivec2 c) {
            return Vec2(lo.x + (float(c.x) + 0.5f) * kCell, lo.z + (float(c.y) + 0.5f) * kCell);
        };
        auto inside = [&](glm::ivec2 c) { return c.x >= 0 && c.y >= 0 && c.x < nx && c.y < nz; };
        // On each axis at most one of the two differences is positive, and that is the gap; 0
        // means the point is level with the box there. For a box from 1 to 2 on both axes and the
        // point (0, 3) the gaps are 1 and 1, a distance of about 1.41.
        auto floorDistance = [](const Box& b, Vec2 p) {  // across the floor, 0 above the box
            return glm::length(glm::max(glm::max(Vec2(b.lo.x, b.lo.z) - p, p - Vec2(b.hi.x, b.hi.z)), 0.0f));
        };
        // A cell begins open; furniture and walls turn it to blocked, and the fill from the start
        // turns open cells to reached.
        enum : std::uint8_t { kOpen, kBlocked, kReached };
        std::vector<std::uint8_t> state(std::size_t(nx) * std::size_t(nz), kOpen);
        auto at = [&](glm::ivec2 c) -> std::uint8_t& {
            // Cells of one x lie together. There is no range check here, so inside() has to be
            // asked first for a cell that may lie outside.
            return state[std::size_t(c.x) * std::size_t(nz) + std::size_t(c.y)];
        };
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k < nz; ++k)
                for (const Box& b : solid)
                    if (floorDistance(b, centreOf({i, k})) < kRadius) {
                        // The capsule's centre cannot come closer to a box than its radius.
                        // Testing centres against that distance lets the fill treat the player as
                        // a point.
                        at({i, k}) = kBlocked;
                        break;
                    }
        glm::ivec2 from = cellOf(start.position);
        // From a blocked start the fill would tell nothing about the way the player can go.
        ASSERT_EQ(at(from), kOpen) << "the start is blocked";
        std::vector<glm::ivec2> todo{from};
        // Marked when queued and not when taken out, so a cell enters the list once.
        at(from) = kReached;
        while (!todo.empty()) {
            glm::ivec2 c = todo.back();
            todo.pop_back();
            // Four neighbours and no diagonals, so the path cannot slip between two blocked cells
            // that touch at a corner. inside() is tested before at() to keep the index valid.
            for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)})
                if (inside(c + d) && at(c + d) == kOpen) at(c + d) = kReached, todo.push_back(c + d);
        }
        for (const Obj* space : h->with("DoorScript")) {
            Vec3 centre = space->at({0, 0, 0});
            // The doorway's centre must be reached. The leaf was left out of the solids, so a shut
            // door is no obstacle but a narrow or blocked doorway is.
            glm::ivec2 c = cellOf(centre);
            EXPECT_TRUE(inside(c) && at(c) == kReached) << space->name() << " at (" << centre.x << ", "
                                                        << centre.z << ") cannot be walked to from the start";
        }
        for (const char* type : {"trashBagScript", "mouldScript", "plastingScript"})
            for (const Obj* t : h->with(type)) {
                Box b = colliderBox(*t);
                // Two metres are 40 cells, so just the cells around the task are searched.
                glm::ivec2 c0 = glm::max(cellOf(b.lo - kReach), 0),
                           c1 = glm::min(cellOf(b.hi + kReach), glm::ivec2(nx, nz) - 1);
                bool reached = false;
                for (int i = c0.x; i <= c1.x && !reached; ++i)
                    for (int k = c0.y; k <= c1.y && !reached; ++k) {
                        Vec2 p = centreOf({i, k});
                        // The spot must be in the task's own room: a reachable cell on the far
                        // side of a wall can be within two metres as well.
                        reached = at({i, k}) == kReached && floorDistance(b, p) <= kReach &&
                                  h->roomAt({p.x, 1.0f, p.y}) == t->parent;
                    }
                EXPECT_TRUE(reached) << t->parent->name() << "/" << t->name() << " is out of reach on foot";
            }
        // Passes the reached cells as walkable, so spots the player has no way to are not held
        // against a task.
        expectNoTaskSeenThroughAWall(
            *h, start.position.y, [&](glm::ivec2 c) { return at(c) == kReached; }, cellOf, centreOf,
            glm::ivec2(nx, nz));
    }
}

TEST(HouseContent, MoveablesBucketsAndProps) {
    // Counted over the houses together: one of each anywhere is enough, whereas moveables are
    // counted house by house.
    int buckets = 0, spinners = 0, blinkers = 0;
    for (const auto& h : houses()) {
        SCOPED_TRACE(h->file);
        int moveables = 0;
        for (const auto& o : h->objs) {
            if (o.tag() == "moveableObj") {
                SCOPED_TRACE(o.name());
                ++moveables;
                EXPECT_EQ(o.layer(), "Objects");
                EXPECT_TRUE(o.comp("moveableScript"));
                EXPECT_TRUE(o.comp("Rigidbody"));
                EXPECT_TRUE(o.comp("BoxCollider"));
                // The mesh may sit on a child, so the search goes down the whole tree; an object
                // with no mesh would be picked up unseen.
                std::function<bool(const Obj&)> drawn = [&](const Obj& x) {
                    if (x.comp("MeshRenderer")) return true;
                    for (const Obj* k : x.kids)
                        if (drawn(*k)) return true;
                    return false;
                };
                EXPECT_TRUE(drawn(o));
                // A carried copy glides with its height locked: its box must not rest on the floor.
                EXPECT_GT(colliderBox(o).lo.y, 0.0f);
            }
            if (o.tag() == "Bucket") {
                ++buckets;
                EXPECT_EQ(o.layer(), "Bucket");
                EXPECT_TRUE(o.comp("BucketScript"));
                EXPECT_TRUE(o.comp("Rigidbody"));
                EXPECT_TRUE(o.comp("BoxCollider"));
            }
            if (o.comp("Rotate")) {
                ++spinners;
                // What spins casts no shadow: the shadow map would be drawn again every frame.
                std::function<void(const Obj&)> noShadows = [&](const Obj& x) {
                    if (const Json* r = x.comp("MeshRenderer")) {
                        // Casting is the default, so a renderer without the field fails here and
                        // the exemption has to be written out.
                        EXPECT_EQ(r->value("castShadows", true), false) << x.name();
                    }
                    for (const Obj* k : x.kids) noShadows(*k);
                };
                noShadows(o);
            }
            if (o.comp("EyeBlinking")) {
                ++blinkers;
                // Two children, the first shown and the second hidden, is the starting state the
                // blinking component is given.
                ASSERT_EQ(o.kids.size(), 2u);
                EXPECT_TRUE(active(*o.kids[0]->entry));
                EXPECT_FALSE(active(*o.kids[1]->entry));
            }
        }
        EXPECT_GE(moveables, 2);
    }
    EXPECT_GE(buckets, 1);
    EXPECT_GE(spinners, 1);
    EXPECT_GE(blinkers, 1);
}

TEST(HouseContent, HouseNamesKeepSaveKeysApart) {
    // Maps a house's name with a job number appended to the house that first produced that text.
    std::map<std::string, std::string> spelled;
    for (const auto& h : houses()) {
        const std::string& name = h->root->name();
        for (const auto& other : houses()) {
            const std::string& o = other->root->name();
            // True when the other name is this one followed by digits only: "House 2" with job 1
            // would read the same as a house called "House 21".
            bool digitsAfter = o.size() > name.size() && o.rfind(name, 0) == 0 &&
                               o.find_first_not_of("0123456789", name.size()) == std::string::npos;
            EXPECT_FALSE(digitsAfter) << o << " is " << name << " plus digits";
        }
        if (name != kOwnHouse) {
            // The own house's name may not occur anywhere inside another house's name, not just at
            // its start.
            EXPECT_EQ(name.find(kOwnHouse), std::string::npos) << name;
        }
        for (int job = -1; job <= 9; ++job) {
            // emplace leaves an existing entry alone and returns false, and the entry then names
            // the house it clashes with.
            auto [it, fresh] = spelled.emplace(name + std::to_string(job), name);
            EXPECT_TRUE(fresh) << name << " job " << job << " spells the keys of " << it->second;
        }
    }
    EXPECT_TRUE(spelled.count(kOwnHouse + "-1"));
}

// A small valid house: a hall and a kitchen joined by a door.
Json tinyHouse() {
    // Two 4 m rooms side by side: the hall covers x from 0 to 4 and the kitchen 4 to 8, with the
    // door in the wall between them. The error cases below depend on these numbers. Both rooms
    // have a task called "Bag", which is allowed because the room's name is part of the key.
    return SceneFiles::parseText(R"({
      "name": "Tiny", "start": { "position": [2, 0, 1.5] },
      "rooms": [
        { "name": "Hall", "at": [0, 0], "size": [4, 4],
          "doors": [ { "name": "Door A0", "wall": "east", "offset": 2.5 } ],
          "windows": [ { "wall": "west", "offset": 2 } ],
          "furniture": [ { "item": "sofa", "wall": "north", "offset": 1.5 }, { "item": "chair", "at": [3, 1] } ],
          "tasks": [ { "kind": "bag", "name": "Bag", "at": [1, 1] },
                     { "kind": "dirt", "at": [2, 2.5] },
                     { "kind": "crack", "wall": "south", "offset": 2 } ] },
        { "name": "Kitchen", "at": [4, 0], "size": [4, 4],
          "furniture": [ { "item": "fridge", "wall": "east", "offset": 1 } ],
          "tasks": [ { "kind": "bag", "name": "Bag", "at": [2, 1] } ] }
      ] })",
                                 "tiny");
}

TEST(HouseExpander, BadInputGivesAClearError) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::vector<std::string> message;  // parts the error must contain
    };
    // References into the case's copy, as the rooms stand in the file: hall first, kitchen second.
    auto hall = [](Json& h) -> Json& { return h["rooms"][0]; };
    auto kitchen = [](Json& h) -> Json& { return h["rooms"][1]; };
    const Case cases[] = {
        {"no name", [](Json& h) { h.erase("name"); }, {"missing \"name\""}},
        {"no rooms", [](Json& h) { h["rooms"] = Json::array(); }, {"at least one room"}},
        {"misspelt key",
         [&](Json& h) { kitchen(h)["furnitures"] = Json::array(); },
         {"room \"Kitchen\"", "unknown key \"furnitures\""}},
        {"slash in a room name", [&](Json& h) { kitchen(h)["name"] = "Kitchen/Diner"; }, {"\"/\""}},
        {"two rooms of one name",
         [&](Json& h) { kitchen(h)["name"] = "Hall"; },
         {"two rooms have this name"}},
        {"low walls", [&](Json& h) { kitchen(h)["height"] = 2.2; }, {"room \"Kitchen\"", "height"}},
        {"rooms overlap",
         [&](Json& h) {
             // The hall reaches to x = 4, so a kitchen beginning at 3 overlaps it by a metre.
             kitchen(h)["at"] = Json::array({3, 0});
         },
         {"overlaps room \"Hall\""}},
        {"unknown item",
         [&](Json& h) {
             kitchen(h)["furniture"].push_back({{"item", "piano"}, {"at", {1, 1}}});
         },
         {"room \"Kitchen\"", "furniture \"piano\"", "unknown item \"piano\""}},
        {"door name with another digit",
         [&](Json& h) { hall(h)["doors"][0]["name"] = "Door 10"; },
         {"door \"Door 10\"", "last character"}},
        {"door name without the state digit",
         [&](Json& h) { hall(h)["doors"][0]["name"] = "Front Door"; },
         {"ends in \"0\""}},
        {"door into nowhere",
         [&](Json& h) { hall(h)["doors"][0]["wall"] = "north"; },
         {"door \"Door A0\"", "no room lies beyond the north wall"}},
        {"door declared from both sides",
         [&](Json& h) {
             // The same stretch of wall seen from the kitchen: the hall's east wall is the
             // kitchen's west wall. A door is listed by one of its two rooms.
             kitchen(h)["doors"] = Json::array({{{"name", "Door B0"}, {"wall", "west"}, {"offset", 2.5}}});
         },
         {"overlaps door"}},
        {"window on a shared wall",
         [&](Json& h) {
             hall(h)["windows"][0]["wall"] = "east";
             // Moved away from the door at 2.5, so the error is about the room beyond and not
             // about an overlap.
             hall(h)["windows"][0]["offset"] = 1;
         },
         {"room \"Kitchen\" lies beyond it"}},
        {"task name twice in a room",
         [&](Json& h) { hall(h)["tasks"][1]["name"] = "Bag"; },
         {"task \"Bag\"", "used twice in the room"}},
        {"task keys that spell alike",
         [&](Json& h) {
             // "Baggar" + "den" and the kitchen's "Bag" + "garden" both spell "Baggarden",
             // although no name is used twice.
             hall(h)["name"] = "den";
             hall(h)["tasks"][0]["name"] = "Baggar";
             kitchen(h)["name"] = "garden";
         },
         {"save key"}},
        {"slash in a task name", [&](Json& h) { hall(h)["tasks"][0]["name"] = "Bag/1"; }, {"\"/\""}},
        {"unknown task kind",
         [&](Json& h) { hall(h)["tasks"][0]["kind"] = "stain"; },
         {"task \"Bag\"", "expected bag, dirt, mould or crack"}},
        {"crack on the floor",
         [&](Json& h) {
             // Given a floor position in place of a wall, which suits a bag or dirt but not a
             // crack.
             hall(h)["tasks"][2] = {{"kind", "crack"}, {"at", {1, 2}}};
         },
         {"a crack is in a wall"}},
        {"item outside the room",
         [&](Json& h) {
             // The centre is still inside the 4 m room, but just 0.1 m from the wall, so the
             // chair's edge goes past it.
             hall(h)["furniture"][1]["at"] = Json::array({3.9, 1});
         },
         {"sticks out of room \"Hall\""}},
        {"item in a door's swing",
         [&](Json& h) {
             // Inside the room and clear of the walls, but right in front of the door, which
             // swings into the hall.
             hall(h)["furniture"][1]["at"] = Json::array({3.4, 2.5});
         },
         {"blocks the swing of door \"Door A0\""}},
        {"items overlap",
         [&](Json& h) {
             // Leaves 0.2 m between the chair's centre and the bag's.
             hall(h)["furniture"][1]["at"] = Json::array({1.2, 1});
         },
         {"task \"Bag\"", "overlaps chair"}},
        {"patch behind furniture",
         [&](Json& h) {
             // Same wall and offset as the sofa and low enough to be hidden by it.
             hall(h)["tasks"][2] = {{"kind", "crack"}, {"wall", "north"}, {"offset", 1.5}, {"height", 0.7}};
         },
         {"sofa stands in front of crack"}},
        {"patch over a door",
         [&](Json& h) {
             // The door is listed by the hall, so this shows that its opening also counts on the
             // kitchen's side of the wall.
             kitchen(h)["tasks"].push_back({{"kind", "mould"}, {"wall", "west"}, {"offset", 2.5}});
         },
         {"overlaps door \"Door A0\""}},
        {"bad colour", [&](Json& h) { hall(h)["wall"] = "#12345"; }, {"room \"Hall\"", "expected a colour"}},
        {"moveable rug",
         [&](Json& h) {
             hall(h)["furniture"].push_back({{"item", "rug"}, {"at", {2, 3}}, {"moveable", true}});
         },
         {"cannot be moveable"}},
        {"start outside",
         [](Json& h) {
             // The rooms end at x = 8.
             h["start"]["position"] = Json::array({20, 0, 1});
         },
         {"start", "inside a room"}},
        {"start inside furniture",
         [](Json& h) {
             // The chair stands at x = 3, z = 1. The start is inside a room, so that check passes
             // and the furniture check has to catch it.
             h["start"]["position"] = Json::array({3, 0, 1});
         },
         {"would start inside chair"}},
    };
    // Proves that the unchanged house expands, so an error below comes from the case's change.
    ASSERT_NO_THROW(expandHouse(tinyHouse(), furniture()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json h = tinyHouse();
        c.change(h);
        try {
            expandHouse(h, furniture());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            std::string msg = e.what();
            // The message has to open with the house, whichever room, door or task it goes on to
            // name.
            EXPECT_EQ(msg.rfind("house \"", 0), 0u) << msg;
            for (const auto& part : c.message) EXPECT_NE(msg.find(part), std::string::npos) << msg;
        }
    }
}

// Stands in for the game's and the engine's component types, which live in other libraries: it takes
// any of the fields a house sets, so the scene loader checks everything but the field values.
class StandIn : public Component {
public:
    // Keeps the pointer without owning it, so the TypeInfo must outlive the component.
    explicit StandIn(const TypeInfo* t) : type_(t) {}
    // Reports the type it was made for, which lets one class serve for all the missing types.
    const TypeInfo& type() const override { return *type_; }

private:
    const TypeInfo* type_;
};

// Registers nothing itself: it gathers, for each component type in the tree, the names of the
// fields that are set. The test turns the result into types.
void registerStandIns(const Json& o, std::map<std::string, std::set<std::string>>& fields) {
    if (o.contains("components"))
        for (const auto& c : o["components"]) {
            // Creates the entry even when the component sets no field, so a type used bare gets
            // registered too.
            auto& names = fields[c["type"]];
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "type") names.insert(it.key());
        }
    if (o.contains("children"))
        for (const auto& k : o["children"]) registerStandIns(k, fields);
}

// The smallest component with references to nodes, used to see that "#tiny" in a scene finds the
// expanded house.
class HouseList : public Component {
    TH_COMPONENT(HouseList, Component)
public:
    std::vector<Ref<Node>> houses;
};
TH_DEFINE_TYPE(HouseList) { t.field("houses", &HouseList::houses); }

TEST(HouseExpander, LoadsAHouseFileIntoASceneAndReportsBadOnes) {
    // The process id in the name keeps runs at the same time apart.
    fs::path dir = fs::temp_directory_path() / ("th_houses_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "houses");
    fs::create_directories(dir / "scenes");
    // The loader gets this temporary folder as its content, so the pieces that the house uses must
    // be there as well.
    fs::copy(kContent / "furniture", dir / "furniture");
    std::ofstream(dir / "houses" / "Tiny.json") << tinyHouse().dump();
    // The id is set on the "expand" entry, while the controller refers to it as it would to any
    // object of the scene.
    std::ofstream(dir / "scenes" / "Main.json") << R"({ "objects": [
        { "expand": "house", "source": "houses/Tiny", "id": "tiny" },
        { "name": "Controller", "components": [ { "type": "HouseList", "houses": ["#tiny"] } ] } ] })";
    // A valid scene whose house file does not exist, so the failure comes from the expansion.
    std::ofstream(dir / "scenes" / "Broken.json")
        << R"({ "objects": [ { "expand": "house", "source": "houses/Missing" } ] })";

    Json project = SceneFiles::parseText(readText(kContent / "project.json"), "project.json");
    // House objects name their layers, so the names must be known before the scene is loaded.
    for (auto& [k, v] : project["layers"].items()) Layers::setName(std::stoi(k), v.get<std::string>());
    // Static and a deque, because the create functions and the components keep the address of a
    // TypeInfo: it may not move when more are added, nor go away with this function.
    static std::deque<TypeInfo> standIns;
    std::map<std::string, std::set<std::string>> fields;
    registerStandIns(expandHouse(tinyHouse(), furniture()), fields);
    for (const auto& [type, names] : fields) {
        // A type that is registered already keeps its real implementation.
        if (TypeRegistry::find(type)) continue;
        TypeInfo& t = standIns.emplace_back();
        t.name = type;
        t.base = &componentBaseType();
        // Captured by value as a pointer; it stays correct because the deque does not move its
        // elements.
        const TypeInfo* self = &t;
        t.create = [self] { return std::make_unique<StandIn>(self); };
        for (const auto& n : names) {
            FieldInfo f;
            f.name = n;
            // The value is thrown away, and the other callbacks have nothing to copy or remap,
            // since a StandIn stores no fields.
            f.read = [](void*, const Json&, ReadContext&) {};
            f.format = [](const void*) { return std::string(); };
            f.copy = [](void*, const void*) {};
            f.remap = [](void*, const RemapMap&) {};
            t.fields.push_back(f);
        }
        // Added once the field list is complete.
        TypeRegistry::add(t);
    }
    registerType<HouseList>();

    World world;
    SceneFiles files(dir);
    // Has to come before loadScene, which meets "expand": "house" in the first object.
    installHouseExpander(files);
    LoadResult r = files.loadScene(world, "Main");
    ASSERT_TRUE(r) << r.error;
    Node* tiny = world.findByPath("/Tiny");
    ASSERT_TRUE(tiny);
    // The template arrives inactive, while the bag below it is active in its own right and would
    // wake with the house.
    EXPECT_FALSE(tiny->activeSelf());
    // The reference leads to the root of the expanded house, the same node that the path gives.
    EXPECT_EQ(world.findByPath("/Controller")->getComponent<HouseList>()->houses.at(0).get(), tiny);
    Node* volume = world.findByPath("/Tiny/Kitchen/Volume");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->layer(), Layers::index("Rooms"));
    Node* bag = world.findByPath("/Tiny/Kitchen/Bag");
    ASSERT_TRUE(bag);
    EXPECT_TRUE(bag->activeSelf());
    EXPECT_EQ(bag->tag(), "TRASH BAG");
    EXPECT_EQ(bag->layer(), Layers::index("Objects"));

    // A scene that fails to load comes back as a false result with a text, not as an exception,
    // and the text must name the missing file.
    LoadResult bad = files.loadScene(world, "Broken");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error.find("Missing"), std::string::npos) << bad.error;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace th
