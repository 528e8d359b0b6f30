#include "world/houses_catalogue.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace th::house_detail {

Rgba parseColour(const Json& j) {
    auto bad = [&]() -> Rgba {
        throw std::runtime_error(
            "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] in 0..1, got " + j.dump());
    };
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return bad();
        if (s[0] != '#') return bad();
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return bad();
        unsigned v = static_cast<unsigned>(std::stoul(s.substr(1, 6), nullptr, 16));
        float a = s.size() == 9 ? std::stoul(s.substr(7, 2), nullptr, 16) / 255.0f : 1.0f;
        return hex(v, a);
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float p[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return bad();
            p[i] = j[i].get<float>();
            if (p[i] < 0 || p[i] > 1) return bad();
        }
        return {p[0], p[1], p[2], p[3]};
    }
    return bad();
}

Rgba shade(Rgba c, float f) {
    auto one = [f](float v) { return f <= 1 ? v * f : v + (1 - v) * (f - 1); };
    return {std::clamp(one(c.r), 0.0f, 1.0f), std::clamp(one(c.g), 0.0f, 1.0f),
            std::clamp(one(c.b), 0.0f, 1.0f), c.a};
}

double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

Json colourJson(Rgba c) { return Json::array({round4(c.r), round4(c.g), round4(c.b), round4(c.a)}); }
Json vecJson(Vec3 v) { return Json::array({round4(v.x), round4(v.y), round4(v.z)}); }

Look plain(Rgba c, float smoothness) {
    Look l;
    l.color = c;
    l.smoothness = smoothness;
    return l;
}

Look textured(const char* texture, Rgba tint, Vec2 tiling, const char* bump) {
    Look l;
    l.color = tint;
    l.texture = texture;
    l.bump = bump;
    l.tiling = tiling;
    return l;
}

Look glowing(Rgba c, Rgba emission) {
    Look l = plain(c, 0.1f);
    l.emission = emission;
    return l;
}

Json lookJson(const Look& l) {
    Json m = {{"color", colourJson(l.color)}, {"smoothness", round4(l.smoothness)}};
    if (!l.texture.empty()) m["mainTexture"] = l.texture;
    if (!l.bump.empty()) m["bumpMap"] = l.bump;
    if (l.tiling.x != 1 || l.tiling.y != 1)
        m["tiling"] = Json::array({round4(l.tiling.x), round4(l.tiling.y)});
    if (l.emission) m["emission"] = colourJson(*l.emission);
    return m;
}

Json rendererJson(const std::string& mesh, const Look& l) {
    return {{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", Json::array({lookJson(l)})}};
}

namespace {
Part mesh(const char* kind, std::string name, Vec3 pos, Vec3 size, Look look) {
    Part p;
    p.name = std::move(name);
    p.mesh = kind;
    p.pos = pos;
    p.size = size;
    p.look = std::move(look);
    return p;
}
}  // namespace

Part box(std::string name, Vec3 pos, Vec3 size, Look look) {
    return mesh("Box", std::move(name), pos, size, std::move(look));
}
Part sphere(std::string name, Vec3 pos, Vec3 size, Look look) {
    return mesh("Sphere", std::move(name), pos, size, std::move(look));
}
Part cylinder(std::string name, Vec3 pos, Vec3 size, Look look) {
    return mesh("Cylinder", std::move(name), pos, size, std::move(look));
}
Part group(std::string name, Vec3 pos, std::vector<Part> children) {
    Part p;
    p.name = std::move(name);
    p.pos = pos;
    p.children = std::move(children);
    return p;
}

Json partJson(const Part& p) {
    Json o = {{"name", p.name}, {"position", vecJson(p.pos)}};
    if (p.rot != Vec3(0.0f)) o["rotation"] = vecJson(p.rot);
    if (!p.active) o["active"] = false;
    Json comps = Json::array();
    if (!p.mesh.empty()) {
        o["scale"] = vecJson(p.size);
        comps.push_back(rendererJson(p.mesh, p.look));
        if (!p.castShadows) comps.back()["castShadows"] = false;
    }
    for (const auto& c : p.components) comps.push_back(c);
    if (!comps.empty()) o["components"] = comps;
    if (!p.children.empty()) {
        Json kids = Json::array();
        for (const auto& c : p.children) kids.push_back(partJson(c));
        o["children"] = kids;
    }
    return o;
}

namespace {
void grow(const Part& p, Vec3 origin, Box3& b, bool& any) {
    Vec3 at = origin + p.pos;
    if (!p.mesh.empty()) {
        Vec3 lo = at - p.size * 0.5f, hi = at + p.size * 0.5f;
        b.lo = any ? glm::min(b.lo, lo) : lo;
        b.hi = any ? glm::max(b.hi, hi) : hi;
        any = true;
    }
    for (const auto& c : p.children) grow(c, at, b, any);
}
}  // namespace

Box3 Item::bounds() const {
    Box3 b;
    bool any = false;
    for (const auto& p : parts) grow(p, Vec3(0.0f), b, any);
    return b;
}

namespace {

constexpr Rgba kWhite = hex(0xffffff), kOffWhite = hex(0xf4f1ea), kCream = hex(0xfbf6ea);
constexpr Rgba kWoodDark = hex(0x6b4a34), kBrass = hex(0xd4a84b);
constexpr Rgba kChrome = hex(0xc9d1d8), kCharcoal = hex(0x2b2b30), kMustard = hex(0xf2c14e);
constexpr Rgba kCoral = hex(0xe07a5f), kSage = hex(0x8fbfa8), kTeal = hex(0x4d908e), kNavy = hex(0x3d5a80);
constexpr Rgba kPink = hex(0xf28482), kSky = hex(0x9ec5e8), kLeaf = hex(0x5c9e4f), kWarmGlow = hex(0xffd9a0);
constexpr Rgba kBookColours[] = {hex(0xe07a5f), hex(0x3d5a80), hex(0xf2c14e), hex(0x81b29a),
                                 hex(0x9b5de5), hex(0xf28482), hex(0x4d908e), hex(0xf6bd60)};

Look wood(Vec2 tiling = {1, 1}) { return textured("Textures/Wood", kWhite, tiling); }
Look fabric() { return textured("Textures/Fabric", kWhite, {2, 1}); }
Look chrome() { return plain(kChrome, 0.85f); }
Look porcelain() { return plain(hex(0xfafafa), 0.75f); }

// The item's main look: a given colour paints it plainly, otherwise its own look stays.
Look mainOr(const ItemOptions& o, Look fallback) {
    return o.color ? plain(*o.color, fallback.smoothness) : fallback;
}
Rgba accentOr(const ItemOptions& o, Rgba fallback) { return o.accent ? *o.accent : fallback; }
Vec2 sizeOr(const ItemOptions& o, Vec2 fallback, Vec2 lo, Vec2 hi, const char* what) {
    Vec2 s = o.size ? *o.size : fallback;
    if (s.x < lo.x || s.y < lo.y || s.x > hi.x || s.y > hi.y)
        throw std::runtime_error(std::string("size of a ") + what + " must lie between [" +
                                 formatFloat(lo.x) + ", " + formatFloat(lo.y) + "] and [" +
                                 formatFloat(hi.x) + ", " + formatFloat(hi.y) + "]");
    return s;
}

void legs(std::vector<Part>& out, float halfX, float halfZ, float height, float thick, Look look) {
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            out.push_back(box("Leg", {sx * halfX, height / 2, sz * halfZ}, {thick, height, thick}, look));
}

Item sofa(const ItemOptions& o) {
    Item it;
    Look main = mainOr(o, fabric());
    Rgba cushion = accentOr(o, kMustard);
    auto& p = it.parts;
    p.push_back(box("Base", {0, 0.27f, 0}, {2.0f, 0.3f, 0.88f}, main));
    for (float sx : {-1.0f, 1.0f}) {
        p.push_back(box("Seat Cushion", {sx * 0.415f, 0.48f, 0.1f}, {0.81f, 0.12f, 0.68f}, main));
        p.push_back(box("Arm", {sx * 0.91f, 0.39f, 0}, {0.18f, 0.54f, 0.88f}, main));
        Part pillow = box("Pillow", {sx * 0.55f, 0.7f, -0.17f}, {0.4f, 0.36f, 0.12f}, plain(cushion, 0.1f));
        pillow.rot = {-12, 0, sx * 6};
        p.push_back(pillow);
    }
    p.push_back(box("Back", {0, 0.67f, -0.34f}, {1.64f, 0.5f, 0.2f}, main));
    legs(p, 0.92f, 0.38f, 0.12f, 0.06f, plain(kWoodDark));
    return it;
}

Item armchair(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Look main = mainOr(o, plain(kCoral, 0.15f));
    auto& p = it.parts;
    p.push_back(box("Base", {0, 0.27f, 0}, {0.9f, 0.3f, 0.84f}, main));
    p.push_back(box("Seat Cushion", {0, 0.48f, 0.09f}, {0.56f, 0.12f, 0.64f}, main));
    for (float sx : {-1.0f, 1.0f})
        p.push_back(box("Arm", {sx * 0.36f, 0.4f, 0}, {0.18f, 0.56f, 0.84f}, main));
    p.push_back(box("Back", {0, 0.7f, -0.33f}, {0.9f, 0.56f, 0.18f}, main));
    Part pillow = box("Pillow", {0, 0.68f, -0.18f}, {0.38f, 0.32f, 0.1f}, plain(accentOr(o, kCream), 0.1f));
    pillow.rot = {-12, 0, 0};
    p.push_back(pillow);
    legs(p, 0.4f, 0.36f, 0.12f, 0.05f, plain(kWoodDark));
    return it;
}

Item bedWith(const ItemOptions& o, float width, float length, Look frame, Rgba duvet,
             std::optional<Rgba> throwColour) {
    Item it;
    it.canMove = false;
    auto& p = it.parts;
    float h = length / 2;
    p.push_back(box("Frame", {0, 0.18f, 0}, {width, 0.24f, length - 0.05f}, frame));
    p.push_back(box("Mattress", {0, 0.4f, 0.02f}, {width - 0.1f, 0.2f, length - 0.15f}, plain(kWhite, 0.1f)));
    Look cover = plain(o.color ? *o.color : duvet, 0.1f);
    p.push_back(box("Duvet", {0, 0.525f, h * 0.3f}, {width - 0.04f, 0.05f, length * 0.66f}, cover));
    p.push_back(box("Duvet Fold", {0, 0.4f, h - 0.06f}, {width - 0.04f, 0.3f, 0.04f}, cover));
    int pillows = width > 1.2f ? 2 : 1;
    for (int i = 0; i < pillows; ++i) {
        float x = pillows == 1 ? 0 : (i == 0 ? -0.37f : 0.37f);
        p.push_back(box("Pillow", {x, 0.56f, -h + 0.3f}, {pillows == 1 ? 0.6f : 0.58f, 0.13f, 0.36f},
                        plain(kCream, 0.1f)));
    }
    p.push_back(box("Headboard", {0, 0.58f, -h + 0.02f}, {width + 0.1f, 1.1f, 0.08f}, frame));
    if (throwColour)
        p.push_back(
            box("Throw", {0, 0.555f, h - 0.4f}, {width - 0.02f, 0.02f, 0.45f}, plain(*throwColour, 0.1f)));
    return it;
}

Item bed(const ItemOptions& o) { return bedWith(o, 1.6f, 2.1f, wood(), kSky, accentOr(o, kMustard)); }
Item singleBed(const ItemOptions& o) {
    return bedWith(o, 1.0f, 2.0f, plain(accentOr(o, kOffWhite), 0.3f), hex(0xf7b7a3), std::nullopt);
}

Item nightstand(const ItemOptions& o) {
    Item it;
    Look main = mainOr(o, wood());
    auto& p = it.parts;
    p.push_back(box("Body", {0, 0.28f, 0}, {0.46f, 0.44f, 0.42f}, main));
    p.push_back(box("Drawer", {0, 0.36f, 0.213f}, {0.4f, 0.16f, 0.01f}, plain(shade(main.color, 1.1f))));
    p.push_back(sphere("Knob", {0, 0.36f, 0.225f}, Vec3(0.035f), plain(kBrass, 0.7f)));
    legs(p, 0.2f, 0.18f, 0.06f, 0.04f, plain(kWoodDark));
    return it;
}

Item table(const ItemOptions& o) {
    Item it;
    Vec2 s = sizeOr(o, {1.4f, 0.85f}, {0.6f, 0.5f}, {2.6f, 1.4f}, "table");
    Look top = mainOr(o, wood({2, 1}));
    auto& p = it.parts;
    p.push_back(box("Top", {0, 0.735f, 0}, {s.x, 0.05f, s.y}, top));
    legs(p, s.x / 2 - 0.07f, s.y / 2 - 0.07f, 0.71f, 0.06f, o.accent ? plain(*o.accent) : top);
    p.push_back(box("Runner", {0, 0.762f, 0}, {s.x * 0.6f, 0.004f, 0.3f}, plain(kCream, 0.1f)));
    return it;
}

Item coffeeTable(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Vec2 s = sizeOr(o, {1.0f, 0.55f}, {0.5f, 0.4f}, {1.6f, 1.0f}, "coffee table");
    Look top = mainOr(o, wood());
    auto& p = it.parts;
    p.push_back(box("Top", {0, 0.405f, 0}, {s.x, 0.05f, s.y}, top));
    p.push_back(box("Shelf", {0, 0.12f, 0}, {s.x - 0.12f, 0.02f, s.y - 0.12f}, top));
    legs(p, s.x / 2 - 0.05f, s.y / 2 - 0.05f, 0.38f, 0.05f, plain(kWoodDark));
    p.push_back(box("Book", {-s.x * 0.2f, 0.445f, 0}, {0.24f, 0.03f, 0.17f}, plain(accentOr(o, kCoral))));
    p.push_back(cylinder("Mug", {s.x * 0.22f, 0.475f, 0.05f}, {0.08f, 0.09f, 0.08f}, plain(kCream, 0.6f)));
    return it;
}

Item desk(const ItemOptions& o) {
    Item it;
    Vec2 s = sizeOr(o, {1.2f, 0.6f}, {0.8f, 0.5f}, {1.8f, 0.9f}, "desk");
    Look main = mainOr(o, plain(kOffWhite, 0.3f));
    auto& p = it.parts;
    p.push_back(box("Top", {0, 0.735f, 0}, {s.x, 0.04f, s.y}, main));
    float dx = s.x / 2 - 0.21f;
    p.push_back(box("Drawers", {dx, 0.36f, 0}, {0.4f, 0.71f, s.y - 0.04f}, main));
    for (float y : {0.18f, 0.42f, 0.62f}) {
        p.push_back(
            box("Drawer Front", {dx, y, s.y / 2 - 0.015f}, {0.36f, 0.17f, 0.01f}, plain(accentOr(o, kSage))));
        p.push_back(sphere("Knob", {dx, y, s.y / 2 - 0.005f}, Vec3(0.03f), plain(kBrass, 0.7f)));
    }
    for (float sz : {-1.0f, 1.0f})
        p.push_back(
            box("Leg", {-s.x / 2 + 0.04f, 0.36f, sz * (s.y / 2 - 0.04f)}, {0.05f, 0.71f, 0.05f}, main));
    return it;
}

Item chair(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Look main = mainOr(o, wood());
    auto& p = it.parts;
    p.push_back(box("Seat", {0, 0.45f, 0}, {0.44f, 0.05f, 0.44f}, main));
    legs(p, 0.19f, 0.19f, 0.43f, 0.04f, main);
    for (float sx : {-1.0f, 1.0f})
        p.push_back(box("Post", {sx * 0.19f, 0.72f, -0.2f}, {0.04f, 0.5f, 0.04f}, main));
    p.push_back(box("Backrest", {0, 0.86f, -0.2f}, {0.42f, 0.14f, 0.03f}, main));
    if (o.accent) p.push_back(box("Cushion", {0, 0.49f, 0.01f}, {0.4f, 0.03f, 0.4f}, plain(*o.accent, 0.1f)));
    return it;
}

Item stool(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Look main = mainOr(o, plain(kMustard, 0.3f));
    it.parts.push_back(cylinder("Seat", {0, 0.45f, 0}, {0.36f, 0.05f, 0.36f}, main));
    legs(it.parts, 0.12f, 0.12f, 0.43f, 0.035f, wood());
    return it;
}

Item wardrobe(const ItemOptions& o) {
    Item it;
    Vec2 s = sizeOr(o, {1.2f, 0.6f}, {0.6f, 0.45f}, {2.4f, 0.7f}, "wardrobe");
    Look main = mainOr(o, plain(kOffWhite, 0.3f));
    float front = s.y / 2;
    auto& p = it.parts;
    p.push_back(box("Body", {0, 1.03f, 0}, {s.x, 1.94f, s.y}, main));
    p.push_back(
        box("Plinth", {0, 0.04f, 0}, {s.x - 0.04f, 0.08f, s.y - 0.04f}, plain(shade(main.color, 0.7f))));
    p.push_back(box("Crown", {0, 2.02f, 0}, {s.x + 0.04f, 0.04f, s.y + 0.02f}, main));
    for (float sx : {-1.0f, 1.0f}) {
        p.push_back(box("Door Panel", {sx * s.x / 4, 1.03f, front + 0.004f}, {s.x / 2 - 0.12f, 1.7f, 0.008f},
                        plain(shade(main.color, 0.95f), 0.3f)));
        p.push_back(sphere("Knob", {sx * 0.06f, 1.05f, front + 0.02f}, Vec3(0.04f),
                           plain(accentOr(o, kBrass), 0.7f)));
    }
    p.push_back(
        box("Door Gap", {0, 1.03f, front + 0.002f}, {0.012f, 1.86f, 0.006f}, plain(shade(main.color, 0.6f))));
    return it;
}

Item bookshelf(const ItemOptions& o) {
    Item it;
    Vec2 s = sizeOr(o, {1.0f, 0.32f}, {0.5f, 0.25f}, {2.0f, 0.5f}, "bookshelf");
    Look main = mainOr(o, wood());
    auto& p = it.parts;
    for (float sx : {-1.0f, 1.0f})
        p.push_back(box("Side", {sx * (s.x / 2 - 0.01f), 0.9f, 0}, {0.02f, 1.8f, s.y}, main));
    p.push_back(box("Back", {0, 0.9f, -s.y / 2 + 0.005f}, {s.x, 1.8f, 0.01f}, plain(accentOr(o, kCream))));
    const float shelves[] = {0.04f, 0.46f, 0.88f, 1.3f, 1.79f};
    for (float y : shelves) p.push_back(box("Shelf", {0, y, 0}, {s.x - 0.04f, 0.02f, s.y}, main));
    int n = 0;
    for (int shelf = 0; shelf < 4; ++shelf) {
        float x = -s.x / 2 + 0.04f + 0.03f * (shelf % 2);
        float limit = s.x / 2 - 0.06f - 0.2f * ((shelf + 1) % 2);
        while (true) {
            float w = 0.04f + 0.01f * static_cast<float>((n * 7) % 4);
            float h = 0.22f + 0.03f * static_cast<float>((n * 5) % 4);
            if (x + w > limit) break;
            float y = shelves[shelf] + 0.01f + h / 2;
            p.push_back(box("Book", {x + w / 2, y, 0.01f}, {w - 0.004f, h, s.y * 0.7f},
                            plain(kBookColours[n % 8], 0.3f)));
            x += w;
            ++n;
        }
    }
    return it;
}

Item plantSized(const ItemOptions& o, float k) {
    Item it;
    it.moveableByDefault = true;
    Look pot = mainOr(o, plain(hex(0xc8664b), 0.3f));
    Rgba leaf = accentOr(o, kLeaf);
    auto& p = it.parts;
    p.push_back(cylinder("Pot", Vec3(0, 0.16f, 0) * k, Vec3(0.34f, 0.32f, 0.34f) * k, pot));
    p.push_back(cylinder("Rim", Vec3(0, 0.32f, 0) * k, Vec3(0.38f, 0.04f, 0.38f) * k, pot));
    p.push_back(cylinder("Soil", Vec3(0, 0.345f, 0) * k, Vec3(0.3f, 0.01f, 0.3f) * k, plain(hex(0x5a3b22))));
    p.push_back(sphere("Leaves", Vec3(0, 0.62f, 0) * k, Vec3(0.55f, 0.5f, 0.55f) * k, plain(leaf, 0.3f)));
    p.push_back(
        sphere("Leaves", Vec3(0.12f, 0.82f, 0.05f) * k, Vec3(0.36f) * k, plain(shade(leaf, 1.15f), 0.3f)));
    p.push_back(
        sphere("Leaves", Vec3(-0.1f, 0.78f, -0.08f) * k, Vec3(0.34f) * k, plain(shade(leaf, 0.85f), 0.3f)));
    p.push_back(
        sphere("Leaves", Vec3(0.02f, 0.95f, -0.02f) * k, Vec3(0.26f) * k, plain(shade(leaf, 1.3f), 0.3f)));
    return it;
}
Item plant(const ItemOptions& o) { return plantSized(o, 1.0f); }
Item smallPlant(const ItemOptions& o) {
    Item it = plantSized(o, 0.45f);
    it.moveableByDefault = false;
    return it;
}

Item tv(const ItemOptions& o) {
    Item it;
    Look stand = mainOr(o, wood({2, 1}));
    auto& p = it.parts;
    p.push_back(box("Stand", {0, 0.25f, 0}, {1.5f, 0.42f, 0.42f}, stand));
    for (float sx : {-1.0f, 1.0f})
        p.push_back(box("Stand Door", {sx * 0.37f, 0.25f, 0.213f}, {0.72f, 0.36f, 0.008f},
                        plain(shade(stand.color, 1.1f))));
    legs(p, 0.7f, 0.17f, 0.04f, 0.04f, plain(kWoodDark));
    p.push_back(box("Foot", {0, 0.47f, -0.05f}, {0.32f, 0.02f, 0.18f}, plain(kCharcoal, 0.6f)));
    p.push_back(box("Neck", {0, 0.51f, -0.06f}, {0.06f, 0.06f, 0.04f}, plain(kCharcoal, 0.6f)));
    p.push_back(box("Screen", {0, 0.86f, -0.05f}, {1.15f, 0.68f, 0.05f}, plain(kCharcoal, 0.7f)));
    p.push_back(
        box("Picture", {0, 0.87f, -0.023f}, {1.08f, 0.6f, 0.005f}, glowing(hex(0x2c5d8a), hex(0x1a3550))));
    return it;
}

Item rug(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    it.collider = false;
    it.flat = true;
    Vec2 s = sizeOr(o, {2.0f, 1.4f}, {0.4f, 0.4f}, {5.0f, 5.0f}, "rug");
    it.parts.push_back(
        box("Border", {0, 0.006f, 0}, {s.x, 0.012f, s.y}, plain(accentOr(o, hex(0xf2e8cf)), 0.05f)));
    Look inner =
        o.color ? plain(*o.color, 0.05f) : textured("Textures/Carpet", kWhite, {s.x / 1.5f, s.y / 1.5f});
    it.parts.push_back(box("Weave", {0, 0.0135f, 0}, {s.x - 0.16f, 0.003f, s.y - 0.16f}, inner));
    return it;
}

Item kitchenCounter(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Vec2 s = sizeOr(o, {2.4f, 0.62f}, {0.6f, 0.5f}, {5.0f, 0.9f}, "kitchen counter");
    Look body = mainOr(o, plain(kSage, 0.3f));
    float front = s.y / 2 - 0.01f;
    auto& p = it.parts;
    p.push_back(box("Cabinets", {0, 0.45f, -0.01f}, {s.x, 0.8f, s.y - 0.02f}, body));
    p.push_back(
        box("Kick", {0, 0.04f, -0.03f}, {s.x - 0.02f, 0.08f, s.y - 0.06f}, plain(shade(body.color, 0.6f))));
    p.push_back(box("Worktop", {0, 0.87f, 0}, {s.x + 0.02f, 0.04f, s.y + 0.02f},
                    plain(accentOr(o, hex(0xf2ede4)), 0.5f)));
    int doors = std::max(1, static_cast<int>(s.x / 0.6f));
    float dw = s.x / static_cast<float>(doors);
    for (int i = 0; i < doors; ++i) {
        float x = -s.x / 2 + dw * (static_cast<float>(i) + 0.5f);
        p.push_back(box("Door", {x, 0.46f, front}, {dw - 0.02f, 0.72f, 0.01f},
                        plain(shade(body.color, 1.08f), 0.3f)));
        p.push_back(box("Handle", {x + (i % 2 ? -1.0f : 1.0f) * (dw / 2 - 0.07f), 0.7f, front + 0.015f},
                        {0.02f, 0.14f, 0.02f}, chrome()));
    }
    float sink = s.x > 1.2f ? s.x / 2 - 0.55f : 0;
    p.push_back(box("Sink", {sink, 0.892f, 0.02f}, {0.5f, 0.006f, 0.38f}, chrome()));
    p.push_back(cylinder("Tap", {sink, 0.99f, -s.y / 2 + 0.1f}, {0.04f, 0.2f, 0.04f}, chrome()));
    p.push_back(box("Spout", {sink, 1.08f, -s.y / 2 + 0.18f}, {0.03f, 0.03f, 0.17f}, chrome()));
    if (s.x > 1.8f) {
        float bx = -s.x / 2 + 0.35f;
        p.push_back(cylinder("Bowl", {bx, 0.925f, 0}, {0.3f, 0.07f, 0.3f}, plain(kNavy, 0.6f)));
        const Vec3 fruit[] = {{-0.06f, 0.97f, 0.02f}, {0.06f, 0.97f, -0.03f}, {0.0f, 1.0f, 0.05f}};
        for (int i = 0; i < 3; ++i)
            p.push_back(sphere("Orange", {bx + fruit[i].x, fruit[i].y, fruit[i].z}, Vec3(0.08f),
                               plain(hex(0xf4a259), 0.4f)));
    }
    return it;
}

Item stove(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look body = mainOr(o, plain(hex(0xf4f4f2), 0.5f));
    auto& p = it.parts;
    p.push_back(box("Body", {0, 0.45f, 0}, {0.6f, 0.82f, 0.6f}, body));
    p.push_back(box("Hob", {0, 0.875f, 0}, {0.62f, 0.03f, 0.62f}, plain(kCharcoal, 0.8f)));
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            p.push_back(cylinder("Burner", {sx * 0.14f, 0.893f, sz * 0.14f}, {0.16f, 0.006f, 0.16f},
                                 plain(hex(0x45454c))));
    p.push_back(box("Oven Door", {0, 0.38f, 0.303f}, {0.52f, 0.44f, 0.01f}, plain(hex(0x2f3338), 0.8f)));
    p.push_back(box("Oven Handle", {0, 0.64f, 0.33f}, {0.44f, 0.025f, 0.025f}, chrome()));
    for (float x : {-0.2f, -0.07f, 0.07f, 0.2f})
        p.push_back(cylinder("Knob", {x, 0.77f, 0.31f}, {0.04f, 0.02f, 0.04f}, plain(kCharcoal)));
    return it;
}

Item fridge(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look body = mainOr(o, plain(hex(0xcfe8f0), 0.5f));
    auto& p = it.parts;
    p.push_back(box("Body", {0, 0.93f, 0}, {0.7f, 1.84f, 0.68f}, body));
    p.push_back(box("Door Line", {0, 1.28f, 0.342f}, {0.7f, 0.01f, 0.01f}, plain(shade(body.color, 0.7f))));
    p.push_back(box("Handle", {0.28f, 1.5f, 0.36f}, {0.025f, 0.3f, 0.03f}, chrome()));
    p.push_back(box("Handle", {0.28f, 0.95f, 0.36f}, {0.025f, 0.4f, 0.03f}, chrome()));
    const Vec3 magnets[] = {{-0.15f, 1.5f, 0}, {-0.02f, 1.56f, 0}, {-0.1f, 1.05f, 0}};
    for (int i = 0; i < 3; ++i)
        p.push_back(box("Magnet", {magnets[i].x, magnets[i].y, 0.345f}, {0.07f, 0.07f, 0.01f},
                        plain(kBookColours[i * 2], 0.4f)));
    return it;
}

Item bathtub(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look tub = mainOr(o, porcelain());
    auto& p = it.parts;
    p.push_back(box("Bottom", {0, 0.08f, 0}, {1.7f, 0.16f, 0.76f}, tub));
    for (float sz : {-1.0f, 1.0f}) p.push_back(box("Side", {0, 0.33f, sz * 0.34f}, {1.7f, 0.5f, 0.08f}, tub));
    for (float sx : {-1.0f, 1.0f}) p.push_back(box("End", {sx * 0.81f, 0.33f, 0}, {0.08f, 0.5f, 0.6f}, tub));
    Look water = plain(hex(0x9fd3e6, 0.8f), 0.9f);
    p.push_back(box("Water", {0, 0.42f, 0}, {1.54f, 0.02f, 0.6f}, water));
    for (float x : {-0.3f, -0.18f, 0.1f})
        p.push_back(
            sphere("Foam", {x, 0.44f, -0.12f + x * 0.2f}, {0.14f, 0.06f, 0.12f}, plain(kWhite, 0.5f)));
    Rgba duck = accentOr(o, hex(0xffd23f));
    p.push_back(sphere("Duck", {0.35f, 0.46f, 0.05f}, {0.1f, 0.08f, 0.12f}, plain(duck, 0.6f)));
    p.push_back(sphere("Duck Head", {0.35f, 0.52f, 0.1f}, Vec3(0.065f), plain(duck, 0.6f)));
    p.push_back(box("Duck Beak", {0.35f, 0.515f, 0.14f}, {0.03f, 0.015f, 0.03f}, plain(hex(0xf08a24))));
    p.push_back(cylinder("Tap", {-0.8f, 0.66f, 0}, {0.05f, 0.16f, 0.05f}, chrome()));
    p.push_back(box("Spout", {-0.75f, 0.72f, 0}, {0.12f, 0.03f, 0.03f}, chrome()));
    return it;
}

Item toilet(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look c = mainOr(o, porcelain());
    auto& p = it.parts;
    p.push_back(box("Base", {0, 0.2f, 0.06f}, {0.36f, 0.4f, 0.48f}, c));
    p.push_back(box("Seat", {0, 0.415f, 0.08f}, {0.4f, 0.03f, 0.46f}, plain(accentOr(o, kWhite), 0.6f)));
    p.push_back(box("Tank", {0, 0.6f, -0.21f}, {0.42f, 0.42f, 0.18f}, c));
    p.push_back(box("Flush", {0, 0.815f, -0.21f}, {0.06f, 0.01f, 0.04f}, chrome()));
    return it;
}

Item basin(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look c = mainOr(o, porcelain());
    auto& p = it.parts;
    p.push_back(box("Pedestal", {0, 0.38f, -0.05f}, {0.18f, 0.76f, 0.18f}, c));
    p.push_back(box("Basin", {0, 0.8f, 0}, {0.56f, 0.14f, 0.44f}, c));
    p.push_back(box("Bowl", {0, 0.872f, 0.02f}, {0.44f, 0.005f, 0.3f}, plain(hex(0xdbe9ee), 0.9f)));
    p.push_back(cylinder("Tap", {0, 0.93f, -0.16f}, {0.035f, 0.12f, 0.035f}, chrome()));
    p.push_back(box("Spout", {0, 0.98f, -0.12f}, {0.025f, 0.025f, 0.09f}, chrome()));
    p.push_back(box("Soap", {0.2f, 0.885f, -0.15f}, {0.08f, 0.03f, 0.05f}, plain(accentOr(o, kPink), 0.5f)));
    return it;
}

Item floorLamp(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Rgba shadeColour = o.color ? *o.color : hex(0xfff1d6);
    auto& p = it.parts;
    p.push_back(cylinder("Base", {0, 0.02f, 0}, {0.32f, 0.04f, 0.32f}, plain(accentOr(o, kBrass), 0.7f)));
    p.push_back(cylinder("Pole", {0, 0.76f, 0}, {0.03f, 1.44f, 0.03f}, plain(accentOr(o, kBrass), 0.7f)));
    p.push_back(cylinder("Shade", {0, 1.5f, 0}, {0.42f, 0.32f, 0.42f},
                         glowing(shadeColour, shade(kWarmGlow, 0.55f))));
    p.push_back(sphere("Bulb", {0, 1.4f, 0}, Vec3(0.1f), glowing(kWhite, kWarmGlow)));
    return it;
}

Item tableLamp(const ItemOptions& o) {
    Item it;
    Rgba base = o.color ? *o.color : hex(0x81b29a);
    it.parts.push_back(sphere("Base", {0, 0.12f, 0}, {0.16f, 0.24f, 0.16f}, plain(base, 0.6f)));
    it.parts.push_back(cylinder("Shade", {0, 0.33f, 0}, {0.26f, 0.2f, 0.26f},
                                glowing(accentOr(o, hex(0xfff4e0)), shade(kWarmGlow, 0.55f))));
    return it;
}

Item ceilingLamp(const ItemOptions& o) {
    Item it;
    it.mount = Mount::Ceiling;
    it.canMove = false;
    it.collider = false;
    auto& p = it.parts;
    p.push_back(cylinder("Rose", {0, -0.015f, 0}, {0.12f, 0.03f, 0.12f}, plain(kOffWhite)));
    p.push_back(cylinder("Cord", {0, -0.3f, 0}, {0.015f, 0.56f, 0.015f}, plain(kCharcoal)));
    p.push_back(cylinder("Shade", {0, -0.62f, 0}, {0.4f, 0.2f, 0.4f},
                         glowing(o.color ? *o.color : kMustard, shade(kWarmGlow, 0.4f))));
    p.push_back(sphere("Bulb", {0, -0.72f, 0}, Vec3(0.12f), glowing(kWhite, kWarmGlow)));
    return it;
}

void castNoShadows(Part& p) {
    p.castShadows = false;
    for (Part& c : p.children) castNoShadows(c);
}

// Makes a part spin about its vertical axis. What spins casts no shadow: its shadow would change every
// frame, and with it the shadow map.
void spin(Part& p) {
    p.components.push_back({{"type", "Rotate"}});
    castNoShadows(p);
}

Item ceilingFan(const ItemOptions& o) {
    Item it;
    it.mount = Mount::Ceiling;
    it.canMove = false;
    it.collider = false;
    Look blade = mainOr(o, plain(hex(0xb07a4f), 0.4f));
    Look white = plain(accentOr(o, kOffWhite), 0.5f);
    auto& p = it.parts;
    p.push_back(cylinder("Rod", {0, -0.15f, 0}, {0.04f, 0.3f, 0.04f}, white));
    p.push_back(cylinder("Motor", {0, -0.36f, 0}, {0.24f, 0.14f, 0.24f}, white));
    Part blades = group("Blades", {0, -0.42f, 0},
                        {cylinder("Hub", {0, 0, 0}, {0.2f, 0.03f, 0.2f}, white),
                         box("Blade", {0.38f, 0, 0}, {0.56f, 0.015f, 0.14f}, blade),
                         box("Blade", {-0.38f, 0, 0}, {0.56f, 0.015f, 0.14f}, blade),
                         box("Blade", {0, 0, 0.38f}, {0.14f, 0.015f, 0.56f}, blade),
                         box("Blade", {0, 0, -0.38f}, {0.14f, 0.015f, 0.56f}, blade)});
    spin(blades);
    p.push_back(blades);
    p.push_back(sphere("Light", {0, -0.47f, 0}, {0.22f, 0.1f, 0.22f}, glowing(kCream, kWarmGlow)));
    return it;
}

Item globe(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Look sea = plain(o.color ? *o.color : hex(0x3d8fd6), 0.5f);
    Rgba land = accentOr(o, hex(0x6bbf59));
    auto& p = it.parts;
    p.push_back(cylinder("Foot", {0, 0.02f, 0}, {0.32f, 0.04f, 0.32f}, plain(kWoodDark, 0.4f)));
    p.push_back(cylinder("Stem", {0, 0.42f, 0}, {0.035f, 0.76f, 0.035f}, plain(kBrass, 0.7f)));
    const Vec3 lands[] = {{0.6f, 0.5f, 0.6f},   {-0.7f, 0.2f, 0.6f},  {0.2f, -0.4f, 0.9f},
                          {-0.5f, 0.6f, -0.6f}, {0.7f, -0.2f, -0.6f}, {0.0f, 0.95f, 0.2f}};
    std::vector<Part> ball{sphere("Sea", {0, 0, 0}, Vec3(0.42f), sea)};
    for (int i = 0; i < 6; ++i) {
        Vec3 at = glm::normalize(lands[i]) * 0.18f;
        Rgba c = i % 3 == 2 ? hex(0xe3c07a) : land;
        ball.push_back(sphere("Land", at, {0.17f, 0.12f, 0.15f}, plain(c, 0.4f)));
    }
    Part g = group("Globe", {0, 1.0f, 0}, std::move(ball));
    spin(g);
    p.push_back(g);
    return it;
}

// A character's eyes: child 0 open, child 1 shut (hidden until a blink).
Part blinkingEyes(Vec3 at, float apart, Vec3 eye, Look open, Look lid) {
    Part open0 = group("Open", {0, 0, 0},
                       {sphere("Eye", {-apart, 0, 0}, eye, open), sphere("Eye", {apart, 0, 0}, eye, open)});
    Part shut = group("Shut", {0, 0, 0},
                      {box("Lid", {-apart, 0, 0}, {eye.x, eye.y * 0.2f, eye.z}, lid),
                       box("Lid", {apart, 0, 0}, {eye.x, eye.y * 0.2f, eye.z}, lid)});
    shut.active = false;
    Part eyes = group("Eyes", at, {open0, shut});
    eyes.components.push_back(Json{{"type", "EyeBlinking"}});
    return eyes;
}

Item cat(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Rgba fur = o.color ? *o.color : hex(0xe8954a);
    Look coat = plain(fur, 0.15f);
    auto& p = it.parts;
    p.push_back(
        sphere("Cushion", {0, 0.05f, 0}, {0.62f, 0.1f, 0.72f}, plain(accentOr(o, hex(0xb8a1d9)), 0.1f)));
    p.push_back(sphere("Body", {0, 0.22f, -0.04f}, {0.3f, 0.26f, 0.48f}, coat));
    p.push_back(sphere("Head", {0, 0.36f, 0.22f}, {0.25f, 0.22f, 0.22f}, coat));
    for (float sx : {-1.0f, 1.0f}) {
        Part ear = box("Ear", {sx * 0.075f, 0.48f, 0.22f}, {0.06f, 0.09f, 0.03f}, coat);
        ear.rot = {0, 0, -sx * 18};
        p.push_back(ear);
        p.push_back(sphere("Paw", {sx * 0.08f, 0.12f, 0.2f}, {0.08f, 0.06f, 0.12f}, plain(kCream, 0.15f)));
    }
    p.push_back(sphere("Muzzle", {0, 0.325f, 0.32f}, {0.11f, 0.07f, 0.06f}, plain(kCream, 0.15f)));
    p.push_back(sphere("Nose", {0, 0.345f, 0.35f}, {0.025f, 0.018f, 0.015f}, plain(kPink, 0.5f)));
    Part tail = box("Tail", {0.13f, 0.14f, -0.3f}, {0.06f, 0.06f, 0.32f}, coat);
    tail.rot = {0, 35, 0};
    p.push_back(tail);
    p.push_back(blinkingEyes({0, 0.385f, 0.318f}, 0.055f, {0.05f, 0.055f, 0.02f}, plain(hex(0x5fbf4a), 0.8f),
                             plain(shade(fur, 0.6f))));
    return it;
}

Item goldfishBowl(const ItemOptions& o) {
    Item it;
    it.canMove = false;
    Rgba fish = o.color ? *o.color : hex(0xff8c2b);
    auto& p = it.parts;
    p.push_back(
        cylinder("Stand Foot", {0, 0.015f, 0}, {0.32f, 0.03f, 0.32f}, plain(accentOr(o, kOffWhite), 0.4f)));
    p.push_back(
        cylinder("Stand Leg", {0, 0.31f, 0}, {0.06f, 0.56f, 0.06f}, plain(accentOr(o, kOffWhite), 0.4f)));
    p.push_back(
        cylinder("Stand Top", {0, 0.6f, 0}, {0.5f, 0.04f, 0.5f}, plain(accentOr(o, kOffWhite), 0.4f)));
    p.push_back(cylinder("Gravel", {0, 0.635f, 0}, {0.22f, 0.03f, 0.22f}, plain(hex(0xe9d8a6))));
    Part body = sphere("Body", {0, 0, 0}, {0.08f, 0.075f, 0.13f}, plain(fish, 0.6f));
    Part tail = box("Tail", {0, 0.005f, -0.08f}, {0.01f, 0.07f, 0.05f}, plain(shade(fish, 1.2f), 0.6f));
    Part fin = box("Fin", {0, 0.045f, -0.01f}, {0.008f, 0.03f, 0.05f}, plain(shade(fish, 1.2f), 0.6f));
    Part eyes = blinkingEyes({0, 0.012f, 0.04f}, 0.036f, Vec3(0.022f), plain(kCharcoal, 0.9f),
                             plain(shade(fish, 0.7f)));
    Part swimmer = group("Goldfish", {0.02f, 0.78f, 0}, {body, tail, fin, eyes});
    swimmer.rot = {0, 35, 0};
    p.push_back(swimmer);
    p.push_back(sphere("Water", {0, 0.76f, 0}, {0.3f, 0.24f, 0.3f}, plain(hex(0x7cc6e8, 0.35f), 0.9f)));
    p.push_back(sphere("Bowl", {0, 0.78f, 0}, {0.34f, 0.32f, 0.34f}, plain(hex(0xd8f0ff, 0.25f), 0.95f)));
    return it;
}

Item wallItem(float height) {
    Item it;
    it.mount = Mount::Wall;
    it.canMove = false;
    it.collider = false;
    it.defaultHeight = height;
    return it;
}

Item picture(const ItemOptions& o) {
    Item it = wallItem(1.55f);
    Vec2 s = sizeOr(o, {0.8f, 0.6f}, {0.2f, 0.2f}, {2.0f, 1.4f}, "picture");
    auto& p = it.parts;
    p.push_back(box("Frame", {0, 0, 0.015f}, {s.x, s.y, 0.03f}, plain(accentOr(o, kWoodDark), 0.4f)));
    p.push_back(box("Sky", {0, 0, 0.031f}, {s.x - 0.08f, s.y - 0.08f, 0.004f}, plain(hex(0xcfe8f0), 0.1f)));
    p.push_back(box("Hill", {-0.12f * s.x, -0.22f * s.y, 0.0345f}, {0.56f * s.x, 0.3f * s.y, 0.003f},
                    plain(hex(0x81b29a), 0.1f)));
    p.push_back(box("Hill", {0.18f * s.x, -0.26f * s.y, 0.036f}, {0.5f * s.x, 0.22f * s.y, 0.003f},
                    plain(kTeal, 0.1f)));
    p.push_back(sphere("Sun", {0.22f * s.x, 0.18f * s.y, 0.035f}, {0.18f * s.y, 0.18f * s.y, 0.004f},
                       plain(o.color ? *o.color : kMustard, 0.1f)));
    return it;
}

Item mirror(const ItemOptions& o) {
    Item it = wallItem(1.5f);
    Vec2 s = sizeOr(o, {0.6f, 0.9f}, {0.3f, 0.3f}, {1.6f, 1.8f}, "mirror");
    it.parts.push_back(box("Frame", {0, 0, 0.015f}, {s.x, s.y, 0.03f}, plain(accentOr(o, kBrass), 0.7f)));
    it.parts.push_back(
        box("Glass", {0, 0, 0.032f}, {s.x - 0.08f, s.y - 0.08f, 0.004f}, plain(hex(0xdfe9ee), 0.97f)));
    return it;
}

Item clock(const ItemOptions& o) {
    Item it = wallItem(1.95f);
    auto& p = it.parts;
    p.push_back(box("Rim", {0, 0, 0.012f}, {0.38f, 0.38f, 0.024f}, plain(o.color ? *o.color : kCoral, 0.5f)));
    p.push_back(box("Face", {0, 0, 0.026f}, {0.33f, 0.33f, 0.006f}, plain(kCream, 0.3f)));
    Look ink = plain(accentOr(o, kCharcoal));
    Part hour = box("Hour Hand", {0.035f, 0.02f, 0.031f}, {0.1f, 0.016f, 0.004f}, ink);
    hour.rot = {0, 0, 30};
    p.push_back(hour);
    p.push_back(box("Minute Hand", {0, 0.06f, 0.033f}, {0.012f, 0.13f, 0.004f}, ink));
    for (int i = 0; i < 4; ++i) {
        float x = i == 0 ? 0.13f : i == 1 ? -0.13f : 0, y = i == 2 ? 0.13f : i == 3 ? -0.13f : 0;
        p.push_back(box("Tick", {x, y, 0.03f}, {0.02f, 0.02f, 0.004f}, ink));
    }
    return it;
}

Item wallShelf(const ItemOptions& o) {
    Item it = wallItem(1.6f);
    Vec2 s = sizeOr(o, {0.9f, 0.24f}, {0.4f, 0.15f}, {2.0f, 0.4f}, "shelf");
    Look plank = mainOr(o, wood());
    auto& p = it.parts;
    p.push_back(box("Plank", {0, 0, s.y / 2}, {s.x, 0.03f, s.y}, plank));
    for (float sx : {-1.0f, 1.0f})
        p.push_back(
            box("Bracket", {sx * s.x * 0.35f, -0.07f, 0.05f}, {0.02f, 0.12f, 0.1f}, plain(kCharcoal)));
    for (int i = 0; i < 4; ++i)
        p.push_back(box("Book",
                        {-s.x / 2 + 0.08f + 0.045f * static_cast<float>(i),
                         0.13f + 0.01f * static_cast<float>(i % 2), s.y / 2},
                        {0.04f, 0.22f + 0.02f * static_cast<float>(i % 2), s.y * 0.7f},
                        plain(kBookColours[(i * 3) % 8], 0.3f)));
    p.push_back(cylinder("Pot", {s.x / 2 - 0.14f, 0.08f, s.y / 2}, {0.1f, 0.13f, 0.1f},
                         plain(accentOr(o, hex(0xc8664b)), 0.3f)));
    p.push_back(sphere("Leaves", {s.x / 2 - 0.14f, 0.2f, s.y / 2}, Vec3(0.15f), plain(kLeaf, 0.3f)));
    return it;
}

Item toyBox(const ItemOptions& o) {
    Item it;
    it.moveableByDefault = true;
    Look main = mainOr(o, plain(kPink, 0.3f));
    auto& p = it.parts;
    p.push_back(box("Chest", {0, 0.22f, 0}, {0.8f, 0.42f, 0.45f}, main));
    p.push_back(box("Lid", {0, 0.45f, 0}, {0.82f, 0.04f, 0.47f}, plain(accentOr(o, hex(0xf6bd60)), 0.3f)));
    const Vec3 blocks[] = {{-0.22f, 0.52f, 0.05f}, {0.0f, 0.52f, -0.06f}, {0.2f, 0.52f, 0.08f}};
    for (int i = 0; i < 3; ++i)
        p.push_back(box("Block", blocks[i], Vec3(0.1f), plain(kBookColours[i * 3 % 8], 0.4f)));
    return it;
}

Item sideboard(const ItemOptions& o) {
    Item it;
    Vec2 s = sizeOr(o, {1.4f, 0.45f}, {0.8f, 0.35f}, {2.4f, 0.6f}, "sideboard");
    Look body = mainOr(o, wood({2, 1}));
    auto& p = it.parts;
    p.push_back(box("Body", {0, 0.44f, 0}, {s.x, 0.72f, s.y}, body));
    legs(p, s.x / 2 - 0.06f, s.y / 2 - 0.06f, 0.08f, 0.04f, plain(kWoodDark));
    for (int i = 0; i < 3; ++i)
        p.push_back(box("Door", {(static_cast<float>(i) - 1) * s.x / 3, 0.44f, s.y / 2 + 0.004f},
                        {s.x / 3 - 0.03f, 0.64f, 0.008f}, plain(shade(body.color, 1.08f), 0.3f)));
    Rgba vase = accentOr(o, kNavy);
    p.push_back(cylinder("Vase", {s.x * 0.3f, 0.92f, 0}, {0.12f, 0.24f, 0.12f}, plain(vase, 0.7f)));
    for (int i = 0; i < 3; ++i)
        p.push_back(sphere(
            "Flower",
            {s.x * 0.3f + 0.05f * static_cast<float>(i - 1), 1.1f + 0.03f * static_cast<float>(i % 2), 0},
            Vec3(0.08f), plain(kBookColours[(i * 5 + 2) % 8], 0.3f)));
    return it;
}

Item plasterBucket(const ItemOptions& o) {
    Item it;
    it.role = Role::Bucket;
    it.canMove = false;
    Look body = plain(kOffWhite, 0.5f);
    auto& p = it.parts;
    p.push_back(cylinder("Pail", {0, 0.17f, 0}, {0.3f, 0.34f, 0.3f}, body));
    p.push_back(cylinder("Band", {0, 0.2f, 0}, {0.305f, 0.1f, 0.305f},
                         plain(o.color ? *o.color : hex(0x3d8fd6), 0.5f)));
    p.push_back(cylinder("Plaster", {0, 0.335f, 0}, {0.27f, 0.01f, 0.27f}, textured("Textures/Plaster")));
    for (float sx : {-1.0f, 1.0f})
        p.push_back(box("Handle Side", {sx * 0.155f, 0.37f, 0}, {0.01f, 0.1f, 0.02f}, chrome()));
    p.push_back(box("Handle", {0, 0.42f, 0}, {0.32f, 0.012f, 0.02f}, chrome()));
    return it;
}

struct Entry {
    const char* kind;
    Item (*make)(const ItemOptions&);
    bool takesSize;
};

const Entry kCatalogue[] = {
    {"armchair", armchair, false},
    {"basin", basin, false},
    {"bathtub", bathtub, false},
    {"bed", bed, false},
    {"bookshelf", bookshelf, true},
    {"cat", cat, false},
    {"ceiling fan", ceilingFan, false},
    {"ceiling lamp", ceilingLamp, false},
    {"chair", chair, false},
    {"clock", clock, false},
    {"coffee table", coffeeTable, true},
    {"desk", desk, true},
    {"fridge", fridge, false},
    {"globe", globe, false},
    {"goldfish bowl", goldfishBowl, false},
    {"kitchen counter", kitchenCounter, true},
    {"lamp", floorLamp, false},
    {"mirror", mirror, true},
    {"nightstand", nightstand, false},
    {"picture", picture, true},
    {"plant", plant, false},
    {"plaster bucket", plasterBucket, false},
    {"rug", rug, true},
    {"shelf", wallShelf, true},
    {"sideboard", sideboard, true},
    {"single bed", singleBed, false},
    {"small plant", smallPlant, false},
    {"sofa", sofa, false},
    {"stool", stool, false},
    {"stove", stove, false},
    {"table", table, true},
    {"table lamp", tableLamp, false},
    {"toilet", toilet, false},
    {"toy box", toyBox, false},
    {"tv", tv, false},
    {"wardrobe", wardrobe, true},
};

std::string titleCase(const std::string& kind) {
    if (kind == "tv") return "TV";
    std::string out = kind;
    bool start = true;
    for (char& c : out) {
        if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        start = c == ' ';
    }
    return out;
}

}  // namespace

Item makeItem(const std::string& kind, const ItemOptions& options) {
    for (const auto& e : kCatalogue) {
        if (kind != e.kind) continue;
        if (options.size && !e.takesSize) throw std::runtime_error("a " + kind + " takes no \"size\"");
        Item it = e.make(options);
        it.label = titleCase(kind);
        return it;
    }
    std::string known;
    for (const auto& e : kCatalogue) known += (known.empty() ? "" : ", ") + std::string(e.kind);
    throw std::runtime_error("unknown item \"" + kind + "\" (known: " + known + ")");
}

}  // namespace th::house_detail
