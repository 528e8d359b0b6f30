// The furniture catalogue: pieces read from content/furniture/<kind>.json and built into items.
//
// A piece is checked whole when it is read (every key, name, formula and look reference), then built
// once with its own defaults and once with every option, so a piece that cannot build is refused at
// reading with its file and field, not in the middle of a house.
#include <cmath>

#include "platform/scene/scene_files.h"
#include "platform/services/files.h"
#include "world/houses.h"
#include "world/houses_formula.h"
#include "world/houses_layout.h"

namespace th::house_detail {
namespace {

// "values": { "name": formula, ... } in an order where each follows the values it uses.
using Values = std::vector<std::pair<std::string, Expr>>;

// Returns the block's values in an order in which they can be worked out one after another, and
// appends their names to `known` in that same order. The caller decides how long those names stay
// visible: readPart cuts them off again when the part ends, while the Piece constructor keeps them
// for the whole piece.
Values readValues(const Fields& f, Names& known) {
    Values out;
    if (!f.has("values")) return out;
    const Json& j = f.raw("values");
    std::string where = f.where() + ": values";
    if (!j.is_object()) fail(where, "expected { \"name\": formula, ... }, got " + j.dump());
    // Formulas are read against the outer names plus every name in this block, so a value may use
    // one written after it. The loop below finds the working order.
    Names all = known;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!isName(it.key())) fail(where, inQuotes(it.key()) + " is not a name (letters, digits and _)");
        // A value may not shadow an outer name, so a name has one meaning wherever it is visible.
        if (std::find(known.begin(), known.end(), it.key()) != known.end())
            fail(where, inQuotes(it.key()) + " is already a name here");
        all.push_back(it.key());
    }
    // Maps each value not yet placed to its formula and the names from this same block that the
    // formula uses.
    std::map<std::string, std::pair<Expr, std::set<std::string>>> pending;
    for (auto it = j.begin(); it != j.end(); ++it) {
        Expr e = readExpr(it.value(), all, where + "." + it.key());
        std::set<std::string> uses;
        namesIn(e, uses);
        // Drops the names that come from outside the block. Those already have values when the
        // block is worked out, so they put no constraint on the order.
        for (auto u = uses.begin(); u != uses.end();) u = j.contains(*u) ? std::next(u) : uses.erase(u);
        pending.emplace(it.key(), std::make_pair(std::move(e), std::move(uses)));
    }
    // Each round moves one value out, so the loop ends. With { "a": "b + 1", "b": "w / 2" }, a
    // waits because b is pending, b goes first as w is an outer name, and then a follows.
    while (!pending.empty()) {
        auto ready = std::find_if(pending.begin(), pending.end(), [&](const auto& p) {
            return std::all_of(p.second.second.begin(), p.second.second.end(),
                               [&](const std::string& u) { return !pending.count(u); });
        });
        // If no value is free, the remaining ones wait on each other. A value that uses its own
        // name ends up here too, since it is itself still pending.
        if (ready == pending.end()) fail(where, inQuotes(pending.begin()->first) + " depends on itself");
        out.emplace_back(ready->first, std::move(ready->second.first));
        // The name has to be copied before the erase, which destroys the map entry that `ready`
        // points to.
        known.push_back(ready->first);
        pending.erase(ready);
    }
    return out;
}

// Pushes each value before working out the next, so later formulas see earlier ones. This relies
// on the order from readValues: Scope::get gives 0 for a missing name instead of failing. The
// returned count is what the caller hands to Scope::pop.
std::size_t pushValues(const Values& values, Scope& s) {
    for (const auto& [name, e] : values) s.push(name, eval(e, s));
    return values.size();
}

// Reads three formulas under `key`. If the key is absent all three are the constant `fallback`;
// with `uniform`, a single number or formula stands for all three, so a size of 0.4 becomes 0.4,
// 0.4, 0.4.
std::array<Expr, 3> readTriple(const Fields& f, const char* key, const Names& known, float fallback,
                               bool uniform) {
    std::array<Expr, 3> out;
    // A default Expr has the op Num, so setting its value is enough to make it a constant.
    for (auto& e : out) e.value = fallback;
    if (!f.has(key)) return out;
    const Json& j = f.raw(key);
    std::string where = f.where() + ": " + key;
    if (uniform && (j.is_number() || j.is_string())) {
        out[0] = out[1] = out[2] = readExpr(j, known, where);
        return out;
    }
    if (!j.is_array() || j.size() != 3)
        fail(where,
             std::string("expected [x, y, z]") + (uniform ? " or one number" : "") + ", got " + j.dump());
    for (int i = 0; i < 3; ++i) out[i] = readExpr(j[i], known, where);
    return out;
}

Vec3 evalTriple(const std::array<Expr, 3>& e, const Scope& s) {
    return {eval(e[0], s), eval(e[1], s), eval(e[2], s)};
}

// ---- Looks

// A colour: "#rrggbb", [r, g, b(, a)], or { "shade": <colour or look name>, "by": factor }.
struct ColourSpec {
    // Used when neither `look` nor `base` is set.
    Rgba rgba;
    std::string look;  // shade of this look's colour, when set
    // The literal colour to shade, when the shade does not name a look.
    std::optional<Rgba> base;
    float by = 1;
};

// A look as written in the piece file. Builder::look turns it into a finished Look for one build,
// since paint and tiling depend on the house's options and size.
struct LookSpec {
    ColourSpec color;
    std::vector<std::string> paint;  // house options that repaint the look, first given wins
    std::string texture, bump;
    // Unset leaves the tiling a new Look starts with.
    std::optional<std::array<Expr, 2>> tiling;
    float smoothness = 0.2f;
    std::optional<float> opacity;  // replaces the colour's alpha, painted or not
    std::optional<ColourSpec> emission;
    // Kept for the shade check at the end of the Piece constructor, which runs after the look's
    // JSON has been read.
    std::string where;
};

// Adds the file and field to the message of a colour that does not parse.
Rgba readRgba(const Json& j, const std::string& where) {
    try {
        return parseColour(j);
    } catch (const std::exception& e) {
        fail(where, e.what());
    }
}

// `lookShades`: whether a shade may name a look (an emission shades colours only).
ColourSpec readColour(const Json& j, const std::string& where, bool lookShades) {
    ColourSpec c;
    if (!j.is_object()) {
        c.rgba = readRgba(j, where);
        return c;
    }
    Fields f(j, where, {"shade", "by"});
    if (!f.has("shade")) fail(where, "missing \"shade\"");
    const Json& base = f.raw("shade");
    // A non-empty string that does not start with # is taken as a look name; anything else must
    // parse as a colour. Whether the look exists cannot be told yet, as it may be read later, so
    // the Piece constructor checks that at its end.
    if (base.is_string() && !base.get<std::string>().empty() && base.get<std::string>()[0] != '#') {
        if (!lookShades) fail(where, "shade: expected a colour, got " + base.dump());
        c.look = base.get<std::string>();
    } else {
        c.base = readRgba(base, where + ": shade");
    }
    c.by = f.number("by", 0, 2);
    return c;
}

// An absent key gives an empty string, which stands for no texture. A given one needs at least one
// character after the prefix, and dots and further slashes are refused: "Textures/Wood" passes,
// "Textures/Wood.png" and "Textures/a/b" do not.
std::string readTexture(const Fields& f, const char* key) {
    if (!f.has(key)) return "";
    std::string t = f.text(key);
    const std::string prefix = "Textures/";
    bool ok = t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0 &&
              std::all_of(t.begin() + static_cast<std::ptrdiff_t>(prefix.size()), t.end(), [](char c) {
                  // The cast is needed because std::isalnum is undefined for negative values,
                  // which a plain char can hold for bytes above 127.
                  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-';
              });
    if (!ok)
        fail(f.where(), std::string(key) +
                            ": expected a texture such as \"Textures/Wood\" (letters, digits, " +
                            "spaces, - and _ after \"Textures/\"), got " + inQuotes(t));
    return t;
}

LookSpec readLook(const Json& j, const std::string& where, const Names& known) {
    Fields f(j, where, {"color", "paint", "texture", "bump", "tiling", "smoothness", "opacity", "emission"});
    LookSpec l;
    l.where = where;
    if (f.has("color")) l.color = readColour(f.raw("color"), where + ": color", true);
    if (f.has("paint")) {
        const Json& p = f.raw("paint");
        // A single option is wrapped in a list so that both forms take the same path. The order is
        // kept, because Builder::look applies the first option the house gives.
        Json list = p.is_array() ? p : Json::array({p});
        for (const auto& o : list) {
            if (!o.is_string() || (o != "color" && o != "accent"))
                fail(where, "paint: expected \"color\", \"accent\" or a list of them, got " + p.dump());
            l.paint.push_back(o.get<std::string>());
        }
    }
    l.texture = readTexture(f, "texture");
    l.bump = readTexture(f, "bump");
    if (f.has("tiling")) {
        const Json& t = f.raw("tiling");
        if (!t.is_array() || t.size() != 2) fail(where, "tiling: expected [u, v], got " + t.dump());
        l.tiling = std::array<Expr, 2>{readExpr(t[0], known, where + ": tiling"),
                                       readExpr(t[1], known, where + ": tiling")};
    }
    l.smoothness = f.number("smoothness", 0.2f, 0, 1);
    // Stays unset when absent, since 0 is a valid opacity and could not also mean "keep the
    // colour's alpha".
    if (f.has("opacity")) l.opacity = f.number("opacity", 0, 1);
    // An emission may not shade a look. The loop check in the Piece constructor follows only
    // `color`, so a look named here would escape it.
    if (f.has("emission")) l.emission = readColour(f.raw("emission"), where + ": emission", false);
    return l;
}

// ---- Parts

struct Node {
    // Decides which of the fields below are filled: one struct serves all kinds of part, and the
    // fields of the other kinds keep their defaults.
    enum Kind { Mesh, Group, Legs, Books, For, If } kind = Mesh;
    // `look` is a key of Piece::looks, either a name from the file or the generated "#1", "#2" of
    // a look written inside a part.
    std::string where, name, mesh, look;
    std::array<Expr, 3> at, size, rot;
    bool hasRot = false, active = true, shadows = true;
    // Kept as raw JSON and copied to the built part; reading checks just that each entry is an
    // object with a string "type".
    Json components = Json::array();
    // `otherwise` holds the "else" parts and stays empty without one, so a false condition then
    // builds nothing.
    std::vector<Node> parts, otherwise;
    // A group works these out once, a loop again on every pass.
    Values values;
    // for
    std::string var;
    std::vector<Expr> in;
    // Set when the loop counts instead of listing its numbers; a part must give exactly one of the
    // two.
    std::optional<Expr> count;
    // if
    Expr cond;
    // legs
    Expr spreadX, spreadZ, height, thickness;
    // books
    struct Row {
        // `from` and `to` are the row's ends along x, `bottom` is the height the books stand on.
        Expr from, to, bottom;
    };
    std::vector<Row> rows;
    std::vector<Expr> widths, heights;
    std::vector<std::string> looks;
    Expr z, depth, gap;
};

}  // namespace

// A piece file in checked form. The constructor does all the reading and throws on the first
// problem; build is const and can then run any number of times with different options.
class Piece {
public:
    std::string label;  // the default object name
    std::string where;  // the file, in messages
    Mount mount = Mount::Floor;
    Role role = Role::Furniture;
    bool moveable = false, canMove = true, collider = true, flat = false;
    float height = 1.5f;
    // Set when the file has a "size" block; without it the three sizes below stay zero and a house
    // may not give a size.
    bool takesSize = false;
    Vec2 size{0.0f}, sizeMin{0.0f}, sizeMax{0.0f};
    // The names under which formulas see the size's x and y; "w" and "d" unless the file gives
    // others.
    std::array<std::string, 2> sizeNames;
    Values values;
    // Holds the file's named looks together with those written inside parts, which lookOf files
    // under "#1", "#2" and so on.
    std::map<std::string, LookSpec> looks;
    std::vector<Node> parts;

    Piece(const Json& j, const std::string& kind, std::string label);
    Item build(const std::string& kind, const ItemOptions& o) const;

private:
    // readParts and readPart call each other for nested parts. `known` grows inside a part and is
    // back to its former length when readPart returns.
    std::vector<Node> readParts(const Fields& f, const char* key, Names& known);
    Node readPart(const Json& j, const std::string& where, Names& known);
    std::string lookOf(const Fields& f, const char* key, const Json& j);
    int inlineLooks_ = 0;
    // The names a look may use: those of the whole piece, as a look is made once per build.
    Names lookNames_;
};

namespace {

// The keys that decide a part's kind. readPart needs exactly one of them to be present, and
// partLabel uses them to describe a part in messages.
const char* const kPieceKeys[] = {"box", "sphere", "cylinder", "group", "legs", "books", "for", "if"};

// Counts from 1 for the reader: the first part { "box": "Seat" } becomes #1 (box "Seat"). It runs
// before the part is checked, so it must cope with any JSON and falls back to the bare number.
std::string partLabel(const Json& j, std::size_t index) {
    if (j.is_object())
        for (const char* k : kPieceKeys)
            if (j.contains(k) && j[k].is_string())
                return "#" + std::to_string(index + 1) + " (" + k + " " + inQuotes(j[k].get<std::string>()) +
                       ")";
    return "#" + std::to_string(index + 1);
}

}  // namespace

// Returns the key in `looks` for a look that is either named or written in place. Named looks must
// already be stored, which is why the constructor reads "looks" before "parts".
std::string Piece::lookOf(const Fields& f, const char* key, const Json& j) {
    std::string where = f.where() + ": " + key;
    if (j.is_object()) {
        // The constructor refuses look names starting with #, so these generated names cannot
        // clash with the file's own.
        std::string name = "#" + std::to_string(++inlineLooks_);
        // Read against lookNames_ rather than the names visible at this part: a look is made once
        // per build, so it could not follow a loop variable.
        looks[name] = readLook(j, where, lookNames_);
        return name;
    }
    if (!j.is_string()) fail(where, "expected the name of a look or a look, got " + j.dump());
    std::string name = j.get<std::string>();
    if (!looks.count(name)) {
        std::string list;
        // The generated names are left out of the list, as the file's author never wrote them.
        for (const auto& [n, l] : looks)
            if (n[0] != '#') list += (list.empty() ? "" : ", ") + n;
        fail(where, "unknown look " + inQuotes(name) + " (known: " + (list.empty() ? "none" : list) + ")");
    }
    return name;
}

// Refuses an absent or an empty list, so a group, a loop or an "else" without parts is an error at
// reading.
std::vector<Node> Piece::readParts(const Fields& f, const char* key, Names& known) {
    if (!f.has(key)) fail(f.where(), "missing " + inQuotes(key));
    const Json& list = f.list(key);
    if (list.empty()) fail(f.where(), std::string(key) + ": expected at least one part");
    std::vector<Node> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(readPart(list[i], f.where() + ": " + key + " " + partLabel(list[i], i), known));
    return out;
}

Node Piece::readPart(const Json& j, const std::string& where, Names& known) {
    if (!j.is_object()) fail(where, "expected a part, got " + j.dump());
    std::vector<const char*> kinds;
    for (const char* k : kPieceKeys)
        if (j.contains(k)) kinds.push_back(k);
    // Refuses both none and several: a part with "box" and "if" would be ambiguous.
    if (kinds.size() != 1)
        fail(where,
             "a part is one of box, sphere, cylinder, group, legs, books, for or if" +
                 std::string(kinds.empty() ? "" : " (this one names " + std::to_string(kinds.size()) + ")"));
    const std::string kind = kinds[0];
    Node n;
    n.where = where;
    // The length to return to at the end. Names added by a loop or by "values" are visible to the
    // parts inside, not to the siblings that follow.
    std::size_t outer = known.size();
    // Reads a formula that must be given. It captures `known` by reference, so it sees the names
    // visible at the time of the call.
    auto expr = [&](const Fields& f, const char* key) {
        if (!f.has(key)) fail(f.where(), "missing " + inQuotes(key));
        return readExpr(f.raw(key), known, f.where() + ": " + key);
    };
    if (kind == "box" || kind == "sphere" || kind == "cylinder" || kind == "group") {
        bool mesh = kind != "group";
        Fields f =
            mesh ? Fields(j, where,
                          {"box", "sphere", "cylinder", "at", "size", "rotation", "look", "active", "shadows",
                           "components"})
                 : Fields(j, where,
                          {"group", "at", "rotation", "values", "parts", "active", "shadows", "components"});
        n.kind = mesh ? Node::Mesh : Node::Group;
        n.name = f.text(kind.c_str());
        // Position and rotation are read before the group's own values, so they cannot use them.
        // Builder::emit matches this by popping those values before it works out the position.
        n.at = readTriple(f, "at", known, 0, false);
        n.hasRot = f.has("rotation");
        n.rot = readTriple(f, "rotation", known, 0, false);
        n.active = f.flag("active", true);
        n.shadows = f.flag("shadows", true);
        if (f.has("components")) {
            n.components = f.list("components");
            for (const auto& c : n.components)
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(where, "components: expected { \"type\": ..., fields }, got " + c.dump());
        }
        if (mesh) {
            n.mesh = kind == "box" ? "Box" : kind == "sphere" ? "Sphere" : "Cylinder";
            if (!f.has("size")) fail(where, "missing \"size\"");
            n.size = readTriple(f, "size", known, 1, true);
            if (!f.has("look")) fail(where, "missing \"look\"");
            n.look = lookOf(f, "look", f.raw("look"));
        } else {
            // Must come before the parts, whose formulas may use these names.
            n.values = readValues(f, known);
            n.parts = readParts(f, "parts", known);
        }
    } else if (kind == "legs") {
        Fields f(j, where, {"legs", "spread", "height", "thickness", "look"});
        n.kind = Node::Legs;
        n.name = f.text("legs");
        if (!f.has("spread") || !f.raw("spread").is_array() || f.raw("spread").size() != 2)
            fail(where, "spread: expected [x, z] (the legs stand at plus and minus these)");
        n.spreadX = readExpr(f.raw("spread")[0], known, where + ": spread");
        n.spreadZ = readExpr(f.raw("spread")[1], known, where + ": spread");
        n.height = expr(f, "height");
        n.thickness = expr(f, "thickness");
        if (!f.has("look")) fail(where, "missing \"look\"");
        n.look = lookOf(f, "look", f.raw("look"));
    } else if (kind == "books") {
        Fields f(j, where, {"books", "rows", "widths", "heights", "looks", "z", "depth", "gap"});
        n.kind = Node::Books;
        n.name = f.text("books");
        // The four lists must not be empty: the builder picks from widths, heights and looks with
        // a remainder by the list's length, which would divide by zero.
        for (const char* key : {"rows", "widths", "heights", "looks"})
            if (f.list(key).empty()) fail(where, std::string(key) + ": expected a list of at least one");
        const Json& rows = f.list("rows");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Fields r(rows[i], where + ": rows #" + std::to_string(i + 1), {"from", "to", "bottom"});
            n.rows.push_back({expr(r, "from"), expr(r, "to"), expr(r, "bottom")});
        }
        for (const auto& w : f.list("widths")) n.widths.push_back(readExpr(w, known, where + ": widths"));
        for (const auto& h : f.list("heights")) n.heights.push_back(readExpr(h, known, where + ": heights"));
        for (const auto& l : f.list("looks")) n.looks.push_back(lookOf(f, "looks", l));
        n.z = expr(f, "z");
        n.depth = expr(f, "depth");
        n.gap = expr(f, "gap");
    } else if (kind == "for") {
        Fields f(j, where, {"for", "in", "count", "values", "parts"});
        n.kind = Node::For;
        n.var = f.text("for");
        if (!isName(n.var)) fail(where, "for: " + inQuotes(n.var) + " is not a name (letters, digits and _)");
        // Nested loops therefore need different variables.
        if (std::find(known.begin(), known.end(), n.var) != known.end())
            fail(where, "for: " + inQuotes(n.var) + " is already a name here");
        // Equal answers mean that both or neither were given.
        if (f.has("in") == f.has("count")) fail(where, "give either \"in\" (a list of numbers) or \"count\"");
        if (f.has("count")) n.count = expr(f, "count");
        for (const auto& v : f.list("in")) n.in.push_back(readExpr(v, known, where + ": in"));
        // Added after "in" and "count" are read, so the loop's range cannot use its own variable,
        // and before "values", so those can.
        known.push_back(n.var);
        n.values = readValues(f, known);
        n.parts = readParts(f, "parts", known);
    } else {
        Fields f(j, where, {"if", "parts", "else"});
        n.kind = Node::If;
        n.cond = expr(f, "if");
        n.parts = readParts(f, "parts", known);
        // Both branches are read and checked, whichever of them a given house will build.
        if (f.has("else")) n.otherwise = readParts(f, "else", known);
    }
    // Forgets the names this part added.
    known.resize(outer);
    return n;
}

// The `label` argument is the file's label for messages and goes into `where`; the member `label`
// becomes the object's name. The steps below depend on their order: size names, then values, then
// looks, then parts, each using what came before.
Piece::Piece(const Json& j, const std::string& kind, std::string label) : where(std::move(label)) {
    Fields f(j, where,
             {"name", "mount", "height", "moveable", "fixed", "collider", "flat", "bucket", "size", "values",
              "looks", "parts"});
    // Without a "name" the kind serves, with a capital at the start and after each space: "coffee
    // table" gives "Coffee Table", while the letter after a hyphen stays small.
    this->label = f.text("name", [&] {
        std::string out = kind;
        bool start = true;
        for (char& c : out) {
            if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            start = c == ' ';
        }
        return out;
    }());
    std::string m = f.text("mount", "floor");
    if (m == "floor")
        mount = Mount::Floor;
    else if (m == "wall")
        mount = Mount::Wall;
    else if (m == "ceiling")
        mount = Mount::Ceiling;
    else
        fail(where, "mount: expected floor, wall or ceiling, got " + inQuotes(m));
    if (f.has("height") && mount != Mount::Wall)
        fail(where, "height: only wall pieces take a default height");
    height = f.number("height", 1.5f, 0.1f, 4.5f);
    moveable = f.flag("moveable", false);
    canMove = !f.flag("fixed", false);
    if (moveable && !canMove) fail(where, "a piece cannot be both \"moveable\" and \"fixed\"");
    collider = f.flag("collider", true);
    flat = f.flag("flat", false);
    if (f.flag("bucket", false)) role = Role::Bucket;

    // Names every piece may use. As numbers they tell whether the house gave that colour: 1 if so,
    // else 0.
    Names known{"color", "accent"};
    if (f.has("size")) {
        Fields s(f.raw("size"), where + ": size", {"default", "min", "max", "names"});
        size = s.pair("default");
        sizeMin = s.pair("min");
        sizeMax = s.pair("max");
        // Written as the negation of what must hold, so a NaN would be refused as well. A default
        // of [2, 1] with min [1, 1] and max [3, 1] passes, as equal sides are allowed.
        if (!(sizeMin.x > 0 && sizeMin.y > 0 && sizeMin.x <= size.x && sizeMin.y <= size.y &&
              size.x <= sizeMax.x && size.y <= sizeMax.y))
            fail(s.where(), "expected 0 < min <= default <= max on each side");
        takesSize = true;
        sizeNames = {"w", "d"};
        if (s.has("names")) {
            const Json& n = s.raw("names");
            // The tests run from left to right: the array and its length before indexing, the
            // types before reading text. The two names must differ from each other and from
            // "color" and "accent", or one would hide the other.
            if (!n.is_array() || n.size() != 2 || !n[0].is_string() || !n[1].is_string() ||
                !isName(n[0].get<std::string>()) || !isName(n[1].get<std::string>()) || n[0] == n[1] ||
                n[0] == "color" || n[0] == "accent" || n[1] == "color" || n[1] == "accent")
                fail(s.where(),
                     "names: expected two names for the size's sides, such as [\"w\", \"h\"], got " +
                         n.dump());
            sizeNames = {n[0].get<std::string>(), n[1].get<std::string>()};
        }
        known.insert(known.begin(), {sizeNames[0], sizeNames[1]});
    }
    values = readValues(f, known);
    // Taken after the piece's values and before any part, so looks may use the size, "color",
    // "accent" and the values, but nothing from a group or loop.
    lookNames_ = known;
    if (f.has("looks")) {
        const Json& ls = f.raw("looks");
        if (!ls.is_object()) fail(where, "looks: expected { \"name\": look, ... }, got " + ls.dump());
        for (auto it = ls.begin(); it != ls.end(); ++it) {
            // The # is reserved for looks written inside parts.
            if (it.key().empty() || it.key()[0] == '#')
                fail(where, "looks: " + inQuotes(it.key()) + " is not a look name");
            looks[it.key()] = readLook(it.value(), where + ": looks " + inQuotes(it.key()), known);
        }
    }
    parts = readParts(f, "parts", known);
    // Shades name other looks (also the looks written inside parts): each must exist, and none may
    // lead back to itself.
    for (const auto& [name, l] : looks) {
        // Follows the chain of shades from this look, collecting names. If a shades b and b shades
        // a, the walk from a adds b, then meets a again and fails. Without this check
        // Builder::look and Builder::colour would call each other without end.
        std::set<std::string> seen{name};
        for (const LookSpec* at = &l; !at->color.look.empty();) {
            auto next = looks.find(at->color.look);
            if (next == looks.end())
                fail(at->where, "color: shade of unknown look " + inQuotes(at->color.look));
            if (!seen.insert(at->color.look).second) fail(l.where, "color: shades itself");
            at = &next->second;
        }
    }
}

namespace {

// One build of a piece: the house's options, the names' values and the looks made so far.
class Builder {
public:
    // Keeps references to both arguments, so the piece and the options must outlive the builder.
    Builder(const Piece& p, const ItemOptions& o) : p_(p), o_(o) {}

    // Piece::build fills this with the piece-wide names before the first emit; groups and loops
    // push onto it and pop what they pushed.
    Scope scope;

    void emit(const std::vector<Node>& nodes, std::vector<Part>& out) {
        for (const Node& n : nodes) emit(n, out);
    }

private:
    // A shade of a look starts from that look's finished colour, with the house's paint and the
    // opacity already applied, so it follows a repainted look.
    Rgba colour(const ColourSpec& c) {
        if (!c.look.empty()) return shade(look(c.look).color, c.by);
        if (c.base) return shade(*c.base, c.by);
        return c.rgba;
    }
    // Makes a look on first use and returns the stored one afterwards. Making one can make others
    // through shades; std::map keeps references valid across those inserts, so the returned
    // reference stays good for the whole build.
    const Look& look(const std::string& name) {
        auto done = looks_.find(name);
        if (done != looks_.end()) return done->second;
        const LookSpec& s = p_.looks.at(name);
        Look l;
        l.color = colour(s.color);
        l.texture = s.texture;
        l.bump = s.bump;
        // The first use may be deep inside a loop, yet the result is the same anywhere: a look
        // uses just piece-wide names, and inner names may not shadow them.
        if (s.tiling) l.tiling = {eval((*s.tiling)[0], scope), eval((*s.tiling)[1], scope)};
        l.smoothness = s.smoothness;
        if (s.emission) l.emission = colour(*s.emission);
        // Takes the first listed option the house gives: with ["accent", "color"] and only a color
        // given, the color is used.
        for (const auto& option : s.paint) {
            const std::optional<Rgba>& given = option == "color" ? o_.color : o_.accent;
            if (!given) continue;
            // A house's colour paints the part plainly: the texture goes.
            l.color = *given;
            l.texture.clear();
            l.bump.clear();
            l.tiling = {1, 1};
            break;
        }
        // Has to follow the paint, which replaces the whole colour including its alpha.
        if (s.opacity) l.color.a = *s.opacity;
        return looks_.emplace(name, l).first->second;
    }

    // One more part; a piece that repeats itself into a crowd is refused.
    void count(const Node& n) {
        // Meshes and groups count, however deeply nested; loops and conditions do not count
        // themselves. The 2000th part is still accepted and the next one fails, which stops nested
        // loops early.
        if (++parts_ > kMaxParts)
            fail(n.where, "the piece builds more than " + std::to_string(kMaxParts) + " parts");
    }

    // Refuses infinity and NaN, as a formula can produce by dividing by zero. It returns the
    // vector so that a call can wrap the value in place.
    static Vec3 finite(const Node& n, const char* what, Vec3 v) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            fail(n.where, std::string(what) + " comes to " + formatFloat(v.x) + ", " + formatFloat(v.y) +
                              ", " + formatFloat(v.z));
        return v;
    }

    Part mesh(const Node& n, const char* kind, std::string name, Vec3 at, Vec3 size,
              const std::string& lookName) {
        count(n);
        finite(n, "at", at);
        // Asking for "not above 0" also catches NaN, for which every comparison is false; the sum
        // catches an infinite side.
        if (!(size.x > 0 && size.y > 0 && size.z > 0) || !std::isfinite(size.x + size.y + size.z))
            fail(n.where, "size comes to " + formatFloat(size.x) + ", " + formatFloat(size.y) + ", " +
                              formatFloat(size.z) + " (sizes must be above 0)");
        Part p = box(std::move(name), at, size, look(lookName));
        // box() serves for all shapes, since they share position, size and look; only the mesh
        // name differs.
        p.mesh = kind;
        return p;
    }

    // Turns shadows off for the whole subtree, so "shadows": false on a group also overrides
    // children that leave them on.
    static void noShadows(Part& p) {
        p.castShadows = false;
        for (Part& c : p.children) noShadows(c);
    }

    void emit(const Node& n, std::vector<Part>& out) {
        switch (n.kind) {
            case Node::Mesh:
            case Node::Group: {
                Part p;
                if (n.kind == Node::Mesh) {
                    p = mesh(n, n.mesh.c_str(), n.name, evalTriple(n.at, scope), evalTriple(n.size, scope),
                             n.look);
                } else {
                    count(n);
                    // The group's values live just while its children are built. They are popped
                    // before the position and rotation are worked out, as those were read without
                    // them.
                    std::size_t pushed = pushValues(n.values, scope);
                    std::vector<Part> kids;
                    emit(n.parts, kids);
                    scope.pop(pushed);
                    p = group(n.name, finite(n, "at", evalTriple(n.at, scope)), std::move(kids));
                }
                // Without a "rotation" the part keeps its default one.
                if (n.hasRot) p.rot = finite(n, "rotation", evalTriple(n.rot, scope));
                p.active = n.active;
                for (const auto& c : n.components) p.components.push_back(c);
                // Done once the children are in place, so that it reaches them.
                if (!n.shadows) noShadows(p);
                out.push_back(std::move(p));
                return;
            }
            case Node::Legs: {
                float hx = eval(n.spreadX, scope), hz = eval(n.spreadZ, scope);
                float h = eval(n.height, scope), t = eval(n.thickness, scope);
                // Four boxes standing on y = 0. With spread [0.4, 0.3], height 0.7 and thickness
                // 0.05 the centres are at x = -0.4 or 0.4, y = 0.35, z = -0.3 or 0.3, each box
                // 0.05 by 0.7 by 0.05.
                for (float sx : {-1.0f, 1.0f})
                    for (float sz : {-1.0f, 1.0f})
                        out.push_back(mesh(n, "Box", n.name, {sx * hx, h / 2, sz * hz}, {t, h, t}, n.look));
                return;
            }
            case Node::Books: {
                // Fills each row from left to right with the next book until the next would pass its end;
                // widths, heights and looks cycle, carried on from row to row.
                std::size_t k = 0;
                float z = eval(n.z, scope), depth = eval(n.depth, scope), gap = eval(n.gap, scope);
                for (const auto& row : n.rows) {
                    float x = eval(row.from, scope), to = eval(row.to, scope),
                          bottom = eval(row.bottom, scope);
                    while (true) {
                        float w = eval(n.widths[k % n.widths.size()], scope);
                        float h = eval(n.heights[k % n.heights.size()], scope);
                        // A width of 0 would leave x where it is and the loop would not end.
                        if (!(w > 0)) fail(n.where, "widths: a width comes to " + formatFloat(w));
                        // The book that does not fit is not counted in k, so it opens the next
                        // row. From 0 to 0.9 with widths 0.3 and 0.4, books fill 0 to 0.3 and 0.3
                        // to 0.7; the next 0.3 would reach 1.0, so the row ends.
                        if (x + w > to) break;
                        float y = bottom + h / 2;
                        // The book is centred in its slot and narrower by the gap, so half the gap
                        // lies on each side: a slot of 0.05 with a gap of 0.01 holds a box 0.04
                        // wide. A gap as wide as the slot is refused by mesh().
                        out.push_back(mesh(n, "Box", n.name, {x + w / 2, y, z}, {w - gap, h, depth},
                                           n.looks[k % n.looks.size()]));
                        x += w;
                        ++k;
                    }
                }
                return;
            }
            case Node::For: {
                std::vector<float> at;
                // The whole range is worked out before the variable is first pushed.
                for (const auto& e : n.in) at.push_back(eval(e, scope));
                if (n.count) {
                    float c = eval(*n.count, scope);
                    // The form of the test also refuses NaN, and it keeps the cast to int below in
                    // range. A count of 0 is accepted and builds nothing; 3 gives the passes 0, 1
                    // and 2.
                    if (!(c >= 0 && c <= 100) || c != std::floor(c))
                        fail(n.where,
                             "count: comes to " + formatFloat(c) + "; expected a whole number 0 .. 100");
                    for (int i = 0; i < static_cast<int>(c); ++i) at.push_back(static_cast<float>(i));
                }
                for (float v : at) {
                    // The variable goes first because the values may use it, and they are worked
                    // out afresh on each pass. The parts land directly in `out`, without a group
                    // around them. The pop takes the values and the variable together.
                    scope.push(n.var, v);
                    std::size_t pushed = pushValues(n.values, scope);
                    emit(n.parts, out);
                    scope.pop(pushed + 1);
                }
                return;
            }
            case Node::If:
                // Any number other than 0 counts as true, negative ones included.
                emit(eval(n.cond, scope) != 0 ? n.parts : n.otherwise, out);
                return;
        }
    }

    static constexpr int kMaxParts = 2000;
    const Piece& p_;
    const ItemOptions& o_;
    // Belongs to one build, because the finished looks depend on the house's colours and size.
    std::map<std::string, Look> looks_;
    int parts_ = 0;
};

}  // namespace

// Builds the item for one set of options. It throws if the size is not allowed or a formula gives
// an unusable number; the piece itself is unchanged, so it can be built again.
Item Piece::build(const std::string& kind, const ItemOptions& o) const {
    Item it;
    it.label = label;
    it.mount = mount;
    it.role = role;
    it.moveableByDefault = moveable;
    it.canMove = canMove;
    it.collider = collider;
    it.flat = flat;
    it.defaultHeight = height;
    Builder b(*this, o);
    // A size the piece cannot use is reported rather than ignored.
    if (o.size && !takesSize) throw std::runtime_error("a " + kind + " takes no \"size\"");
    if (takesSize) {
        Vec2 s = o.size ? *o.size : size;
        // The limits themselves are allowed. The default size passes as well, since the
        // constructor made sure it lies between them.
        if (s.x < sizeMin.x || s.y < sizeMin.y || s.x > sizeMax.x || s.y > sizeMax.y)
            throw std::runtime_error("size of a " + kind + " must lie between [" + formatFloat(sizeMin.x) +
                                     ", " + formatFloat(sizeMin.y) + "] and [" + formatFloat(sizeMax.x) +
                                     ", " + formatFloat(sizeMax.y) + "]");
        // The names that readPart and readValues accepted must all be here before anything is
        // worked out, and before the values, which may use them.
        b.scope.push(sizeNames[0], s.x);
        b.scope.push(sizeNames[1], s.y);
    }
    b.scope.push("color", o.color ? 1.0f : 0.0f);
    b.scope.push("accent", o.accent ? 1.0f : 0.0f);
    // The returned count is not needed: these values stay in scope until the build ends.
    pushValues(values, b.scope);
    b.emit(parts, it.parts);
    return it;
}

// Builds a piece by its kind, or throws with the list of known kinds, so a misspelt name is easy
// to correct.
Item makeItem(const FurnitureCatalogue& catalogue, const std::string& kind, const ItemOptions& options) {
    if (const Piece* p = catalogue.find(kind)) return p->build(kind, options);
    std::string known;
    for (const auto& k : catalogue.kinds()) known += (known.empty() ? "" : ", ") + k;
    throw std::runtime_error("unknown item " + inQuotes(kind) + " (known: " + known + ")");
}

}  // namespace th::house_detail

namespace th {

// Reads, checks and test-builds a piece before storing it, so a refused piece leaves the catalogue
// as it was. Adding a kind that is already there replaces the earlier piece.
void FurnitureCatalogue::add(const std::string& kind, const Json& piece, const std::string& label) {
    using namespace house_detail;
    if (kind.empty() || kind.front() == ' ' || kind.back() == ' ' ||
        !std::all_of(kind.begin(), kind.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-';
        }))
        fail(label, "a piece's file is named after its item: lower-case letters, digits, spaces and -, got " +
                        inQuotes(kind));
    auto p = std::make_shared<const Piece>(piece, kind, label);
    // Build it with its defaults and with every option, so a piece that cannot build fails here.
    const Rgba some = hex(0x808080);
    // The first trial gives no options, the second both colours, so conditions on "color" and
    // "accent" are built both ways.
    std::vector<ItemOptions> trials{{}, {some, some, std::nullopt}};
    // Tries both ends of the size range, the smallest unpainted and the largest painted. Sizes in
    // between are not tried, so the checks in Builder still matter when a house is built.
    if (p->takesSize) {
        trials.push_back({std::nullopt, std::nullopt, p->sizeMin});
        trials.push_back({some, some, p->sizeMax});
    }
    for (const auto& o : trials) {
        Item it = p->build(kind, o);
        // Catches a piece whose parts all fall away, such as a single "if" that is false and has
        // no "else". A top-level part counts if it has a mesh or at least one child.
        if (!std::any_of(it.parts.begin(), it.parts.end(),
                         [](const Part& part) { return !part.mesh.empty() || !part.children.empty(); }))
            fail(label, "parts: builds nothing");
    }
    pieces_[kind] = std::move(p);
}

// Adds every JSON file of the furniture folder, with the file name without its extension as the
// kind: "coffee table.json" gives "coffee table". The first piece that is refused ends the whole
// load with its error.
FurnitureCatalogue FurnitureCatalogue::load(const SceneFiles& files) {
    const std::filesystem::path folder = files.contentDir() / "furniture";
    if (!files::exists(folder)) throw std::runtime_error(folder.string() + ": no furniture folder");
    FurnitureCatalogue c;
    for (const auto& file : files::list(folder, "*.json")) {
        const std::string kind = file.stem().string(), path = "furniture/" + kind;
        c.add(kind, files.readDocument(path), files.labelOf(path));
    }
    return c;
}

std::vector<std::string> FurnitureCatalogue::kinds() const {
    std::vector<std::string> out;
    for (const auto& [k, p] : pieces_) out.push_back(k);
    return out;
}

// Returns null for an unknown kind. The catalogue keeps ownership, so the pointer must not be kept
// beyond it or beyond a later add of the same kind.
const house_detail::Piece* FurnitureCatalogue::find(const std::string& kind) const {
    auto it = pieces_.find(kind);
    return it == pieces_.end() ? nullptr : it->second.get();
}

}  // namespace th
