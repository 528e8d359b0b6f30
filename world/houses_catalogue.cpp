/*
 * Builds the JSON for coloured, textured primitive shapes. Colours are parsed and adjusted as Rgba
 * values, put into a Look, and attached to Parts that can nest under groups. partJson then walks
 * such a tree and writes scene objects, using rendererJson and lookJson for the parts that have a
 * mesh. Item::bounds walks the same tree to measure it instead of writing it. Numbers pass through
 * round4 on their way out.
 */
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
        // The length is checked before s[0] is read, and the digit loop below runs before
        // std::stoul, so neither substr nor stoul can throw its own exception in place of the
        // message from bad().
        if (s.size() != 7 && s.size() != 9) return bad();
        if (s[0] != '#') return bad();
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return bad();
        // "#ff800080" splits into 0xff8000 for the colour and 0x80 for alpha, giving 128 / 255,
        // about 0.5.
        unsigned v = static_cast<unsigned>(std::stoul(s.substr(1, 6), nullptr, 16));
        float a = s.size() == 9 ? std::stoul(s.substr(7, 2), nullptr, 16) / 255.0f : 1.0f;
        return hex(v, a);
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starts at ones so that a three-number array leaves alpha at 1, fully opaque.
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

// Up to 1 the factor multiplies; above 1 it closes that share of the gap to white. 0.4 with factor
// 1.5 becomes 0.4 + 0.6 * 0.5 = 0.7, and factor 2 reaches white. Alpha is kept.
Rgba shade(Rgba c, float f) {
    auto one = [f](float v) { return f <= 1 ? v * f : v + (1 - v) * (f - 1); };
    return {std::clamp(one(c.r), 0.0f, 1.0f), std::clamp(one(c.g), 0.0f, 1.0f),
            std::clamp(one(c.b), 0.0f, 1.0f), c.a};
}

// Four decimals hide float noise: 0.1f widened to double is 0.100000001..., which comes out as
// 0.1.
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

// Colour and smoothness are always written; the other keys appear only when they differ from a
// default Look.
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
        // Must run straight after the renderer is pushed, while comps.back() is still the renderer
        // and not one of the part's own components.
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
// Adds up parent positions on the way down: a box of height 1 at y = 0.5 in a group at y = 1 spans
// y = 1 to 2. `any` makes the first mesh replace the zero box, which would otherwise pull the
// origin into the result.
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

// Inactive parts count too; an item without meshes gives a zero-sized box at the origin.
Box3 Item::bounds() const {
    Box3 b;
    bool any = false;
    for (const auto& p : parts) grow(p, Vec3(0.0f), b, any);
    return b;
}

}  // namespace th::house_detail
