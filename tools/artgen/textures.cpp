#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tools/artgen/canvas.h"
#include "tools/artgen/catalog.h"
#include "tools/artgen/noise.h"

namespace th::artgen {

namespace {

// A square material: colour and a height field sampled on the same pixels.
struct Tex {
    explicit Tex(int size) : n(size), colour(static_cast<size_t>(size) * size), height(colour.size(), 0.0f) {}
    int n;
    std::vector<Colour> colour;
    std::vector<float> height;
    Colour& c(int x, int y) { return colour[static_cast<size_t>(y) * n + x]; }
    float& h(int x, int y) { return height[static_cast<size_t>(y) * n + x]; }
    float hWrapped(int x, int y) const { return height[static_cast<size_t>((y + n) % n) * n + (x + n) % n]; }
};

std::vector<uint8_t> colourPng(const Tex& t) {
    Image img(t.n, t.n);
    for (int y = 0; y < t.n; ++y)
        for (int x = 0; x < t.n; ++x) img.set(x, y, t.colour[static_cast<size_t>(y) * t.n + x]);
    return encodePng(img);
}

// Tangent-space normals, RGB = n * 0.5 + 0.5, +X right and +Y up the image (towards row 0).
// `strength` converts height units to pixels of relief.
std::vector<uint8_t> normalPng(const Tex& t, float strength) {
    std::vector<uint8_t> px(static_cast<size_t>(t.n) * t.n * 3);
    for (int y = 0; y < t.n; ++y)
        for (int x = 0; x < t.n; ++x) {
            float dx = (t.hWrapped(x + 1, y) - t.hWrapped(x - 1, y)) * 0.5f * strength;
            float dyDown = (t.hWrapped(x, y + 1) - t.hWrapped(x, y - 1)) * 0.5f * strength;
            float nx = -dx, ny = dyDown, nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            uint8_t* o = &px[(static_cast<size_t>(y) * t.n + x) * 3];
            o[0] = static_cast<uint8_t>(std::lround((nx / len * 0.5f + 0.5f) * 255));
            o[1] = static_cast<uint8_t>(std::lround((ny / len * 0.5f + 0.5f) * 255));
            o[2] = static_cast<uint8_t>(std::lround((nz / len * 0.5f + 0.5f) * 255));
        }
    return encodePng(px, t.n, t.n, 3);
}

template <class F>
void forEach(Tex& t, F f) {
    float inv = 1.0f / t.n;
    for (int y = 0; y < t.n; ++y)
        for (int x = 0; x < t.n; ++x) f(x, y, (x + 0.5f) * inv, (y + 0.5f) * inv);
}

// Painted plaster: gentle colour drift, a roller stipple and faint trowel swirls under the paint.
Tex plaster(int n, uint32_t seed, Colour base, float roughness) {
    Tex t(n);
    forEach(t, [&](int x, int y, float u, float v) {
        float low = fbm(u * 4, v * 4, 4, 5, seed);
        float fine = fbm(u * 64, v * 64, 64, 2, seed + 1);
        float stipple = noise(u * 128, v * 128, 128, seed + 2);
        float swirl = ridged(u * 5, v * 5, 5, 3, seed + 3);
        t.h(x, y) = 0.5f * low + roughness * (0.5f * fine + 0.25f * stipple) + 0.35f * swirl;
        t.c(x, y) =
            shade(base, 1.0f + 0.03f * low + roughness * (0.025f * fine + 0.012f * stipple) - 0.02f * swirl);
    });
    return t;
}

Tex wall() { return plaster(512, 10, hex(0xf1e4cf), 1.0f); }

// Distance field of branching cracks that wrap around the tile; negative inside a crack.
struct CrackField {
    explicit CrackField(int size) : n(size), d(static_cast<size_t>(size) * size, 1e9f) {}
    int n;
    std::vector<float> d;

    void segment(float ax, float ay, float bx, float by, float halfWidth) {
        const float margin = 6;
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                float sx = ox * n, sy = oy * n;
                int x0 = static_cast<int>(std::floor(std::min(ax, bx) + sx - margin));
                int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + sx + margin));
                int y0 = static_cast<int>(std::floor(std::min(ay, by) + sy - margin));
                int y1 = static_cast<int>(std::ceil(std::max(ay, by) + sy + margin));
                x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, n - 1),
                y1 = std::min(y1, n - 1);
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        float v =
                            sd::capsule(x + 0.5f, y + 0.5f, ax + sx, ay + sy, bx + sx, by + sy, halfWidth);
                        float& cur = d[static_cast<size_t>(y) * n + x];
                        cur = std::min(cur, v);
                    }
            }
    }

    // A jagged crack: each step strays from a slowly turning heading, and the crack thins towards its end.
    void walk(Rng& r, float x, float y, float heading, float width, int steps, int depth) {
        for (int i = 0; i < steps; ++i) {
            heading += r.gauss() * 0.07f;
            float angle = heading + r.gauss() * 0.45f;
            float len = r.range(4.0f, 9.0f);
            float nx = x + std::cos(angle) * len, ny = y + std::sin(angle) * len;
            float w = std::max(0.35f, width * (1.0f - static_cast<float>(i) / steps));
            segment(x, y, nx, ny, w);
            x = nx;
            y = ny;
            if (depth < 2 && i > 3 && r.uniform() < 0.05f) {
                float side = r.uniform() < 0.5f ? -1.0f : 1.0f;
                walk(r, x, y, heading + side * r.range(0.4f, 0.9f), w * 0.7f, (steps - i) / 2, depth + 1);
            }
        }
    }
    float at(int x, int y) const { return d[static_cast<size_t>(y) * n + x]; }
};

// How much of a decal shows: a ragged blob that fades out well before the picture's border, so the
// patch melts into the surface under it instead of ending in a square.
float decalFeather(float u, float v, uint32_t seed, float inner, float outer) {
    float rr = len2d(u - 0.5f, v - 0.5f) + 0.08f * fbm(u * 4, v * 4, 4, 4, seed);
    float border = std::min({u, 1 - u, v, 1 - v});
    return smoothstep(outer, inner, rr) * smoothstep(0.04f, 0.12f, border);
}

// Damage on a painted wall, as a decal in the wall's own paint (the material's colour tints it):
// jagged cracks and four holes showing rough plaster, a faint grime bloom around them, all thinning
// out towards a ragged edge. Transparent pixels keep the paint's colour, so filtering blends with it.
Tex crackedWall() {
    const int n = 512;
    const Colour paint = hex(0xf1e4cf);
    Tex t(n);
    Rng r(12);
    CrackField cracks(n);
    struct Hole {
        float x, y, radius;
        uint32_t seed;
    };
    auto nearMiddle = [&](float spread) { return n * (0.5f + r.range(-spread, spread)); };
    std::vector<Hole> holes;
    for (int i = 0; i < 4; ++i)
        holes.push_back(
            {nearMiddle(0.27f), nearMiddle(0.27f), r.range(16, 30), static_cast<uint32_t>(r.next())});
    // Each crack grows both ways from its widest point.
    for (int i = 0; i < 4; ++i) {
        float x = nearMiddle(0.2f), y = nearMiddle(0.2f), heading = r.range(0, 6.2832f),
              width = r.range(1.6f, 2.2f);
        cracks.walk(r, x, y, heading, width, r.below(12) + 22, 0);
        cracks.walk(r, x, y, heading + 3.14159f, width, r.below(12) + 22, 0);
    }
    // Cracks also run out of every hole.
    for (const Hole& h : holes)
        for (int k = 0; k < 2; ++k) {
            float a = r.range(0, 6.2832f);
            cracks.walk(r, h.x + std::cos(a) * h.radius * 0.9f, h.y + std::sin(a) * h.radius * 0.9f, a,
                        r.range(1.1f, 1.6f), r.below(10) + 8, 1);
        }

    forEach(t, [&](int x, int y, float u, float v) {
        float feather = decalFeather(u, v, 16, 0.3f, 0.49f);
        float grime =
            feather * (0.6f + 0.4f * smoothstep(0.2f, 0.8f, fbm(u * 3, v * 3, 3, 4, 13) * 0.5f + 0.5f));
        Colour c = mix(paint, hex(0xb9a88e), 0.6f);
        float alpha = grime * 0.3f;
        float h = 0;

        float d = cracks.at(x, y);
        float core = clamp01(0.5f - d) * smoothstep(0.0f, 0.25f, feather),
              halo = clamp01(1.0f - d / 5.0f) * feather;
        c = mix(c, hex(0xa89880), halo);
        alpha = std::max(alpha, halo * 0.35f);
        c = mix(c, hex(0x4b3d33), core);
        alpha = std::max(alpha, core);
        h -= 1.4f * core + 0.3f * halo;

        for (const Hole& hole : holes) {
            float dx = x + 0.5f - hole.x, dy = y + 0.5f - hole.y;
            float dist = len2d(dx, dy);
            if (dist > hole.radius * 1.6f) continue;
            float ang = std::atan2(dy, dx);
            float edge =
                hole.radius *
                (1.0f + 0.28f * noise(std::cos(ang) * 1.6f + 7, std::sin(ang) * 1.6f + 7, 1024, hole.seed) +
                 0.1f * noise(std::cos(ang) * 5 + 3, std::sin(ang) * 5 + 3, 1024, hole.seed + 1));
            float sdist = dist - edge;
            float inside = clamp01(0.5f - sdist);
            float chip = clamp01(1.0f - std::fabs(sdist - 2.5f) / 2.5f) * (1.0f - inside);
            // The rough plaster underneath: its broken inner wall is lit on the lower right (light comes
            // from the upper left), and the upper-left rim casts a shadow into the hole.
            float fine = fbm(u * 96, v * 96, 96, 2, 14);
            float grit = smoothstep(0.3f, 0.05f, cells(u * 80, v * 80, 80, 15).f1);
            Colour under = mix(hex(0xab9c87), hex(0x8a7a66), 0.5f + 0.5f * fine);
            under = mix(under, hex(0x6e604f), grit * 0.5f);
            float facing = (dx + dy) / (std::max(dist, 1.0f) * 1.41421f);
            float wall = 1.0f - clamp01(-sdist / 7.0f);
            float rimShadow = clamp01(-facing) * (1.0f - clamp01(-sdist / (edge * 0.8f)));
            under = shade(under, (1.0f + 0.35f * facing * wall) * (1.0f - 0.45f * rimShadow));
            float depth = clamp01(-sdist / 7.0f);
            c = mix(c, hex(0xfbf5ea), chip * 0.7f);
            alpha = std::max(alpha, chip * 0.7f);
            c = mix(c, under, inside);
            alpha = std::max(alpha, inside);
            h = lerp(h, -0.4f - 1.2f * depth + 0.2f * fine, inside) + chip * 0.25f;
        }
        t.c(x, y) = withAlpha(alpha > 0.004f ? c : paint, clamp01(alpha));
        t.h(x, y) = h;
    });
    return t;
}

// The same wall after plastering, as a decal over it: the paint a shade fresher and smoother, barely
// there, in a soft ragged patch, so the repaired wall reads as the wall around it.
Tex repairedWall() {
    Tex t(512);
    forEach(t, [&](int x, int y, float u, float v) {
        float feather = decalFeather(u, v, 17, 0.12f, 0.46f);
        float swirl = ridged(u * 5, v * 5, 5, 3, 18);
        t.c(x, y) = withAlpha(shade(hex(0xf8f1e6), 1.0f - 0.015f * swirl), 0.2f * feather);
    });
    return t;
}

// Honey oak planks running along x, eight rows, joints staggered; each plank has its own grain.
Tex floorWood() {
    const int n = 512, rows = 8, rowH = n / rows;
    Tex t(n);
    Rng r(20);
    struct Row {
        float joint[2];
        uint32_t seed[2];
        float tone[2];
    };
    std::vector<Row> rs(rows);
    for (Row& row : rs) {
        row.joint[0] = r.range(0, n);
        row.joint[1] = row.joint[0] + r.range(200, 312);
        for (int k = 0; k < 2; ++k) {
            row.seed[k] = static_cast<uint32_t>(r.next());
            row.tone[k] = r.range(-1, 1);
        }
    }
    const Colour light = hex(0xd8a66c), mid = hex(0xc08a53), dark = hex(0x8f5e35), gap = hex(0x4a2e1d);
    forEach(t, [&](int x, int y, float, float) {
        int ri = y / rowH;
        const Row& row = rs[ri];
        float fx = x + 0.5f;
        // Which plank of the row, and how far along it.
        float a = std::fmod(fx - row.joint[0] + 2.0f * n, static_cast<float>(n));
        float len0 = row.joint[1] - row.joint[0];
        int k = a < len0 ? 0 : 1;
        float along = k == 0 ? a : a - len0;
        float plankLen = k == 0 ? len0 : n - len0;
        float across = static_cast<float>(y - ri * rowH) + 0.5f;
        uint32_t s = row.seed[k];

        float warp = 2.2f * fbm(along / 180.0f, across / 50.0f, 4096, 3, s);
        float rings = 0.5f + 0.5f * std::sin((across / rowH * 3.2f + warp) * 6.2832f);
        float fibre = fbm(along / 28.0f, across / 1.6f, 4096, 2, s + 1);
        float figure = fbm(along / 90.0f, across / 20.0f, 4096, 3, s + 2);
        Colour c = mix(light, mid, 0.5f + 0.35f * row.tone[k] + 0.25f * figure);
        c = mix(c, dark, 0.35f * std::pow(rings, 3.0f) + 0.12f * (fibre * 0.5f + 0.5f));
        float h = 0.15f * fibre + 0.1f * rings;

        // Rounded plank edges and the dark gaps between planks.
        float edgeDist = std::min({across, rowH - across, along, plankLen - along});
        float bevel = smoothstep(0.0f, 4.0f, edgeDist);
        float gapCov = clamp01(1.3f - edgeDist);
        c = shade(c, 0.82f + 0.18f * bevel);
        c = mix(c, gap, gapCov);
        h += bevel - 1.0f;
        t.c(x, y) = c;
        t.h(x, y) = h;
    });
    return t;
}

// Ceramic checker of cream and soft sage, rounded tile edges, light grout.
Tex floorTile() {
    const int n = 512, tiles = 4, size = n / tiles;
    Tex t(n);
    const Colour cream = hex(0xf3eee4), sage = hex(0xbfd2c4), grout = hex(0xcbc4b6);
    forEach(t, [&](int x, int y, float u, float v) {
        int tx = x / size, ty = y / size;
        float lx = x % size + 0.5f, ly = y % size + 0.5f;
        float e = std::min({lx, ly, size - lx, size - ly});
        Colour base = (tx + ty) % 2 == 0 ? cream : sage;
        float tint = hashUnit(tx, ty, 30) - 0.5f;
        float glaze = fbm(u * 16, v * 16, 16, 3, 31);
        float speck = noise(u * 256, v * 256, 256, 32);
        Colour c = shade(base, 1.0f + 0.04f * tint + 0.015f * glaze + 0.01f * speck);
        // A soft sheen across each tile.
        c = mix(c, hex(0xffffff), 0.08f * smoothstep(0.2f, 1.0f, 1.0f - (lx + ly) / (2.0f * size)));
        float bevel = smoothstep(2.0f, 8.0f, e);
        float groutCov = clamp01(3.0f - e);
        c = shade(c, 0.9f + 0.1f * bevel);
        Colour g = shade(grout, 1.0f + 0.05f * noise(u * 128, v * 128, 128, 33));
        c = mix(c, g, groutCov);
        t.c(x, y) = c;
        t.h(x, y) = bevel * 1.0f + 0.03f * glaze - groutCov * 0.2f;
    });
    return t;
}

Tex carpet() {
    Tex t(256);
    forEach(t, [&](int x, int y, float u, float v) {
        float fibre = fbm(u * 64, v * 64, 64, 2, 40);
        float tuft = cells(u * 48, v * 48, 48, 41).f1;
        float mottle = fbm(u * 4, v * 4, 4, 4, 42);
        Colour c = mix(hex(0xb57a70), hex(0xc99086), 0.5f + 0.4f * mottle);
        c = shade(c, 0.9f + 0.12f * fibre + 0.1f * (0.5f - tuft));
        t.c(x, y) = c;
        t.h(x, y) = 0.6f * fibre + 0.6f * (0.5f - tuft);
    });
    return t;
}

// Growth rings running along y: a slow wander, sharp dark late-wood at the end of each ring, and fine
// fibres. u across the grain, `rings` per tile (a whole number keeps it tileable).
struct Grain {
    float dark, fibre;
};
Grain grain(float u, float v, int rings, uint32_t seed) {
    float warp = 2.0f * fbm(u * 3, v * 1, 3, 1, 4, seed) + 0.12f * fbm(u * 8, v * 4, 8, 4, 3, seed + 1);
    float t = u * rings + warp;
    float ring = t - std::floor(t);
    float fibre = fbm(u * 200, v * 6, 200, 6, 2, seed + 2);
    return {std::pow(ring, 6.0f), fibre};
}

// Furniture wood: mid walnut.
Tex furnitureWood() {
    Tex t(512);
    forEach(t, [&](int x, int y, float u, float v) {
        Grain g = grain(u, v, 22, 50);
        float figure = fbm(u * 6, v * 2, 6, 2, 3, 52);
        Colour c = mix(hex(0xae784d), hex(0x94613c), 0.5f + 0.4f * figure);
        c = mix(c, hex(0x5c3820), 0.6f * g.dark + 0.25f * (0.5f + 0.5f * g.fibre));
        t.c(x, y) = c;
        t.h(x, y) = 0.3f * g.fibre - 0.3f * g.dark;
    });
    return t;
}

// Woven upholstery: over-under threads with a heathered colour.
Tex fabric() {
    const int n = 256, thread = 4;
    Tex t(n);
    const Colour a = hex(0x5f86a0), b = hex(0x6f97af);
    forEach(t, [&](int x, int y, float u, float v) {
        int cx = x / thread, cy = y / thread;
        float lx = (x % thread + 0.5f) / thread, ly = (y % thread + 0.5f) / thread;
        bool warpOnTop = (cx + cy) % 2 == 0;
        // Threads are round: brightest along their middle.
        float roundness = warpOnTop ? std::sin(lx * 3.14159f) : std::sin(ly * 3.14159f);
        float heather = hashUnit(warpOnTop ? cx : cy, warpOnTop ? 1 : 2, 60) - 0.5f;
        float slub = fbm(u * 32, v * 32, 32, 2, 61);
        Colour c = mix(a, b, 0.5f + heather * 0.8f);
        c = shade(c, 0.78f + 0.28f * roundness + 0.05f * slub);
        t.c(x, y) = c;
        t.h(x, y) = roundness + 0.1f * slub;
    });
    return t;
}

// Distance from the middle of a decal, pushed in and out by noise so the outline is ragged.
float raggedRadius(float u, float v, uint32_t seed, float amount) {
    return len2d(u - 0.5f, v - 0.5f) + amount * fbm(u * 4, v * 4, 4, 4, seed);
}

// A muddy stain: mottled inside, a darker dried rim, a few splashes around it.
Tex dirt() {
    Tex t(256);
    Rng r(73);
    struct Drop {
        float u, v, radius;
    };
    std::vector<Drop> drops;
    for (int i = 0; i < 14; ++i) {
        float a = r.range(0, 6.2832f), d = r.range(0.3f, 0.43f);
        drops.push_back({0.5f + std::cos(a) * d, 0.5f + std::sin(a) * d, r.range(0.006f, 0.022f)});
    }
    forEach(t, [&](int x, int y, float u, float v) {
        float rr = raggedRadius(u, v, 70, 0.14f);
        float cover = smoothstep(0.36f, 0.27f, rr);
        float rim = smoothstep(0.2f, 0.31f, rr) * cover;
        float patchy = fbm(u * 8, v * 8, 8, 4, 71);
        float speck = smoothstep(0.5f, 0.8f, noise(u * 64, v * 64, 64, 72));
        float drop = 0;
        for (const Drop& d : drops)
            drop = std::max(drop, smoothstep(d.radius, d.radius * 0.4f, len2d(u - d.u, v - d.v)));
        Colour c = mix(hex(0x8b6440), hex(0x5a3b22), 0.5f + 0.5f * patchy);
        c = mix(c, hex(0x3e2816), std::max(rim * 0.8f, speck * 0.5f * cover));
        float alpha = std::max(cover * (0.62f + 0.22f * patchy + 0.25f * rim), drop * 0.85f);
        t.c(x, y) = withAlpha(mix(c, hex(0x5a3b22), drop * (1 - cover)), clamp01(alpha));
        t.h(x, y) = cover;
    });
    return t;
}

// A mould colony: dense dark speckles in the middle thinning out towards a fuzzy edge, with small
// satellite colonies.
Tex mould() {
    Tex t(256);
    Rng r(84);
    struct Colony {
        float u, v, size;
    };
    std::vector<Colony> colonies = {{0.5f, 0.5f, 1.0f}};
    for (int i = 0; i < 5; ++i) {
        float a = r.range(0, 6.2832f), d = r.range(0.22f, 0.32f);
        colonies.push_back({0.5f + std::cos(a) * d, 0.5f + std::sin(a) * d, r.range(0.15f, 0.3f)});
    }
    forEach(t, [&](int x, int y, float u, float v) {
        float warp = 0.08f * fbm(u * 6, v * 6, 6, 3, 80);
        float density = 0;
        for (const Colony& c : colonies) {
            float d = (len2d(u - c.u, v - c.v) + warp * c.size) / (0.34f * c.size);
            density = std::max(density, smoothstep(1.0f, 0.2f, d));
        }
        Cells big = cells(u * 28, v * 28, 28, 81, 0.95f);
        Cells small = cells(u * 72, v * 72, 72, 82, 0.95f);
        // Spots grow where the colony is dense.
        float spotBig = smoothstep(0.1f + 0.3f * density, 0.05f + 0.15f * density, big.f1) *
                        smoothstep(0.2f, 0.6f, density);
        float spotSmall = smoothstep(0.08f + 0.32f * density, 0.02f + 0.16f * density, small.f1) *
                          smoothstep(0.05f, 0.4f, density);
        float spots = std::max(spotBig, spotSmall * 0.9f);
        float fuzz = fbm(u * 16, v * 16, 16, 4, 83) * 0.5f + 0.5f;
        Colour c = mix(hex(0x6f7f45), hex(0x2d3b22), smoothstep(0.1f, 0.8f, density));
        c = mix(c, hex(0x141a12), spots);
        float alpha = std::max(density * (0.35f + 0.35f * fuzz), spots * smoothstep(0.0f, 0.3f, density));
        t.c(x, y) = withAlpha(c, clamp01(alpha));
        t.h(x, y) = density;
    });
    return t;
}

// Dark bin-bag plastic: long soft folds with a cool sheen on their ridges.
Tex trashBag() {
    Tex t(256);
    forEach(t, [&](int x, int y, float u, float v) {
        float warpX = 0.4f * fbm(u * 2, v * 2, 2, 3, 90);
        float folds = ridged(u * 3 + warpX, v * 6, 3, 6, 3, 91);
        float wrinkles = ridged(u * 12, v * 12, 12, 2, 92);
        float ridge = std::pow(folds, 3.0f) * 0.8f + 0.25f * std::pow(wrinkles, 4.0f);
        Colour c = mix(hex(0x1d2127), hex(0x2d333d), 0.5f + 0.5f * fbm(u * 4, v * 4, 4, 3, 93));
        c = mix(c, hex(0x7a8799), clamp01(ridge * 0.6f));
        t.c(x, y) = c;
        t.h(x, y) = folds + 0.3f * wrinkles;
    });
    return t;
}

// A wooden door face: a frame of stiles and rails around four raised panels, grain running up.
Tex door() {
    const int n = 512;
    Tex t(n);
    struct Panel {
        float x0, y0, x1, y1;
    };
    const Panel panels[] = {
        {70, 60, 240, 200}, {272, 60, 442, 200}, {70, 236, 240, 462}, {272, 236, 442, 462}};
    forEach(t, [&](int x, int y, float u, float v) {
        float px = x + 0.5f, py = y + 0.5f;
        float inPanel = 0, slope = 0, lightSide = 0;
        for (const Panel& p : panels) {
            float d = -sd::box(px, py, (p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2, (p.x1 - p.x0) / 2,
                               (p.y1 - p.y0) / 2, 6);
            if (d <= -2) continue;
            // A 14 px bevel from the frame down to the flat middle of the panel.
            float b = clamp01(d / 14.0f);
            inPanel = std::max(inPanel, clamp01(d + 0.5f));
            if (d > 0 && d < 14) {
                slope = 1;
                float cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
                lightSide = (std::fabs(px - cx) / (p.x1 - p.x0) > std::fabs(py - cy) / (p.y1 - p.y0))
                                ? (px < cx ? 1.0f : -1.0f)
                                : (py < cy ? 1.0f : -1.0f);
            }
            t.h(x, y) = 1.0f - 0.6f * b + (b >= 1 ? 0.25f : 0.0f);
        }
        if (inPanel <= 0) t.h(x, y) = 1.0f;
        Grain g = grain(u, v, 16, 100);
        float fibre = g.fibre;
        Colour c = mix(hex(0xc99565), hex(0xb27b4b), 0.5f + 0.4f * fbm(u * 4, v * 2, 4, 2, 3, 102));
        c = mix(c, hex(0x7d4f2c), 0.4f * g.dark + 0.1f * (0.5f + 0.5f * fibre));
        if (slope > 0) c = shade(c, 1.0f + 0.12f * lightSide);
        // A thin dark seam where the frame meets each panel.
        float seam = 0;
        for (const Panel& p : panels) {
            float d = sd::box(px, py, (p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2, (p.x1 - p.x0) / 2,
                              (p.y1 - p.y0) / 2, 6);
            seam = std::max(seam, clamp01(1.0f - std::fabs(d) / 1.2f));
        }
        c = mix(c, hex(0x5a3820), seam * 0.7f);
        // The outer edge of the door is slightly darker.
        float outer = std::min({px, py, n - px, n - py});
        c = shade(c, 0.88f + 0.12f * smoothstep(0.0f, 10.0f, outer));
        t.c(x, y) = c;
        t.h(x, y) += 0.08f * fibre;
    });
    return t;
}

// Lightly stippled white ceiling.
// What a window looks out on: a summer sky with soft clouds over a line of trees, a hedge and a
// mown lawn. Row 0 is the top of the pane.
Tex windowView() {
    Tex t(256);
    forEach(t, [&](int x, int y, float u, float v) {
        float cloud = smoothstep(0.05f, 0.45f, fbm(u * 3, v * 6, 3, 6, 5, 120) + 0.25f - v * 0.6f);
        Colour sky = mix(hex(0x6fa8e0), hex(0xd8ecf8), smoothstep(0.0f, 0.55f, v));
        Colour c = mix(sky, hex(0xfbfcff), 0.85f * cloud);
        // Tree tops rise and fall along the horizon; their crowns are mottled.
        float treeLine = 0.5f - 0.09f * (0.5f + 0.5f * fbm(u * 5, 0.0f, 5, 1, 3, 121));
        float leaves = fbm(u * 24, v * 24, 24, 3, 122);
        float tree = smoothstep(treeLine, treeLine + 0.012f, v);
        c = mix(c, mix(hex(0x2f6a2c), hex(0x4f9a3a), 0.5f + 0.5f * leaves), tree);
        float hedge = smoothstep(0.66f, 0.672f, v);
        c = mix(c, mix(hex(0x2a5a22), hex(0x3f7f2c), 0.5f + 0.5f * leaves), hedge);
        float lawn = smoothstep(0.78f, 0.79f, v);
        float stripe = 0.5f + 0.5f * std::sin(u * 6.2832f * 4);
        float blades = noise(u * 96, v * 32, 96, 32, 123);
        c = mix(c, shade(mix(hex(0x6cb544), hex(0x84c955), stripe), 0.92f + 0.12f * blades), lawn);
        t.c(x, y) = c;
    });
    return t;
}

Tex ceiling() {
    Tex t(256);
    forEach(t, [&](int x, int y, float u, float v) {
        Cells bumps = cells(u * 40, v * 40, 40, 110, 1.0f);
        float stip = 1.0f - smoothstep(0.0f, 0.6f, bumps.f1);
        float drift = fbm(u * 3, v * 3, 3, 3, 111);
        t.c(x, y) = shade(hex(0xf6f2ea), 0.97f + 0.03f * stip + 0.015f * drift);
        t.h(x, y) = stip + 0.2f * drift;
    });
    return t;
}

// Wet plaster for the trowel and the bucket: smooth, grey-cream, trowel strokes.
Tex wetPlaster() {
    Tex t(256);
    forEach(t, [&](int x, int y, float u, float v) {
        float strokes = ridged(u * 3 + 0.3f * fbm(u * 2, v * 2, 2, 2, 120), v * 3, 3, 3, 121);
        float fine = fbm(u * 32, v * 32, 32, 2, 122);
        t.c(x, y) = shade(hex(0xe6ddcf), 0.95f + 0.05f * strokes + 0.02f * fine);
        t.h(x, y) = strokes + 0.2f * fine;
    });
    return t;
}

// The colour map and, when normalStrength > 0, the normal map "<path> Normal" from the same material,
// which is made once for both.
void addTexture(std::vector<Resource>& out, const std::string& path, Tex (*make)(), float normalStrength) {
    struct Shared {
        std::once_flag once;
        std::optional<Tex> tex;
    };
    auto shared = std::make_shared<Shared>();
    auto get = [shared, make]() -> const Tex& {
        std::call_once(shared->once, [&] { shared->tex.emplace(make()); });
        return *shared->tex;
    };
    out.push_back({path, Kind::Png, [get] { return colourPng(get()); }, 4});
    if (normalStrength > 0)
        out.push_back({path + " Normal", Kind::Png,
                       [get, normalStrength] { return normalPng(get(), normalStrength); }, 4});
}

}  // namespace

void addTextures(std::vector<Resource>& out) {
    addTexture(out, "Textures/Wall", wall, 3.0f);
    addTexture(out, "Textures/Cracked Wall", crackedWall, 3.0f);
    addTexture(out, "Textures/Repaired Wall", repairedWall, 0);
    addTexture(out, "Textures/Floor Wood", floorWood, 2.0f);
    addTexture(out, "Textures/Floor Tile", floorTile, 2.0f);
    addTexture(out, "Textures/Carpet", carpet, 2.0f);
    addTexture(out, "Textures/Wood", furnitureWood, 1.5f);
    addTexture(out, "Textures/Fabric", fabric, 1.5f);
    addTexture(out, "Textures/Dirt", dirt, 0);
    addTexture(out, "Textures/Mould", mould, 0);
    addTexture(out, "Textures/Trash Bag", trashBag, 4.0f);
    addTexture(out, "Textures/Door", door, 3.0f);
    addTexture(out, "Textures/Ceiling", ceiling, 1.0f);
    addTexture(out, "Textures/Window View", windowView, 0);
    addTexture(out, "Textures/Plaster", wetPlaster, 2.0f);
}

}  // namespace th::artgen
