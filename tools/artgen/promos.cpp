/*
 * Builds 32 square advert tiles and appends them to a resource list. Each tile number picks one
 * table row for title, icon and gradient colours, and also seeds the random decoration, so
 * neighbouring tiles get different layouts. Layers are painted back to front: rounded background,
 * bubbles, sparkles, icon, title, then a sheen over the top.
 */
#include "tools/artgen/noise.h"
#include "tools/artgen/sprite_kit.h"

namespace th::artgen {

namespace {

struct App {
    const char* title;
    int icon;  // codepoint in the icon font
    // Gradient ends: `from` sits at the top left and `to` at the bottom right. A shade of `to`
    // also colours the icon and title shadows.
    uint32_t from, to;
};

// Our studio's other games, in promo number order.
const App kApps[32] = {
    {"Brick Breaker", 0xe8f0, 0xff7a6b, 0xc0392b}, {"Garden Tale", 0xe545, 0x7bd389, 0x23865a},
    {"Sky Sailor", 0xe502, 0x6fb8ff, 0x1560bd},    {"Pizza Party", 0xe552, 0xffb347, 0xe8562a},
    {"Rocket Run", 0xeb9b, 0x8a7bff, 0x3a2399},    {"Puzzle Pals", 0xe87b, 0xff85b3, 0xd6336c},
    {"Castle Keep", 0xeab1, 0xa99bff, 0x5a43b5},   {"Kitty Cafe", 0xe91d, 0xffa98a, 0xd9603b},
    {"Cake Shop", 0xe7e9, 0xff9ec4, 0xe0487e},     {"Forest Hike", 0xea99, 0x4fd6a8, 0x0b7d5e},
    {"Ocean Dive", 0xeb48, 0x4fd3f7, 0x0a78b8},    {"Star Catcher", 0xe65f, 0xffc94d, 0xe6731c},
    {"Dream Farm", 0xea79, 0x9fdc6a, 0x3f9a2f},    {"Turbo Kart", 0xe531, 0xff6f6f, 0xb81d2b},
    {"Candy Pop", 0xea69, 0xff9bd1, 0xc2409a},     {"Word Garden", 0xea19, 0x5fd0c8, 0x16808a},
    {"Pixel Pets", 0xe799, 0xb79cff, 0x6a3fc4},    {"Bubble Pop", 0xe6dd, 0x5ee6e0, 0x0b9b9e},
    {"Ice Skater", 0xe50b, 0x8fc8ff, 0x3a6fd1},    {"Sunny Camp", 0xe81a, 0xffcf3d, 0xf0761c},
    {"Coffee Time", 0xe541, 0xd6a07a, 0x7a4a30},   {"Lucky Dice", 0xeb40, 0xe47cff, 0x9a1fc2},
    {"Piano Stars", 0xe521, 0x6c7a96, 0x262d3f},   {"Golf Island", 0xeb45, 0x7fcf5a, 0x2a7d33},
    {"Snow Rider", 0xe513, 0x86d0ff, 0x2f74c9},    {"Bakery Rush", 0xea53, 0xf7c65a, 0xd66d1f},
    {"Lantern Night", 0xf03d, 0x4b4fa0, 0x17133f}, {"Bug Hunter", 0xf0fa, 0xb9d957, 0x4c8f2a},
    {"Kite Festival", 0xe50d, 0x6ed3e6, 0xb54ad9}, {"Treasure Cove", 0xead5, 0x3fd1b5, 0x0e7f6e},
    {"Train Tycoon", 0xe570, 0xffa048, 0xd9383a},  {"Cozy Cottage", 0xe587, 0xf7b27a, 0xd0641b},
};

void tile(Canvas& c, int n) {
    // n is not range-checked and must be 0 to 31. It is also part of the resource name, so
    // reordering the table changes which game a given path shows.
    const App& app = kApps[n];
    const float s = 256;
    Mask shape =
        c.shape([&](float x, float y) { return sd::box(x, y, s / 2, s / 2, s / 2 - 2, s / 2 - 2, 40); });
    c.fillWith(shape, [&](float x, float y) {
        // Runs along the diagonal: 0 at (0, 0), 256 / 512 = 0.5 at the centre, 1 at (256, 256).
        float t = clamp01((x + y) / (2 * s));
        return mix(hex(app.from), hex(app.to), smoothstep(0.0f, 1.0f, t));
    });
    // Soft circles and a few sparkles for depth.
    Rng r(900 + static_cast<uint64_t>(n));
    for (int i = 0; i < 3; ++i) {
        float cx = r.range(0, s), cy = r.range(0, s * 0.7f), rad = r.range(40, 90);
        // Clipped to the tile, because a circle centred near an edge would otherwise spill past
        // the rounded corners.
        c.fill(maskMin(shape, c.shape([&](float x, float y) { return sd::circle(x, y, cx, cy, rad); })),
               hex(0xffffff, 0.09f));
    }
    for (int i = 0; i < 5; ++i) {
        // These ranges keep sparkles inside without clipping, even at the corners.
        float cx = r.range(20, s - 20), cy = r.range(16, 150), rad = r.range(2, 4.5f);
        c.fill(c.shape([&](float x, float y) { return sd::circle(x, y, cx, cy, rad); }), hex(0xffffff, 0.5f));
    }
    Mask glyph = glyphMask(c, app.icon, 70, 28, 186, 144);
    c.shadow(glyph, 0, 6, 5, withAlpha(shade(hex(app.to), 0.45f), 0.55f));
    c.fillVertical(glyph, hex(0xffffff), hex(0xf1f1f1), 28, 144);

    const Font& f = fonts().display;
    float px = 34;
    float w = f.textWidth(app.title, px);
    // Long titles shrink to fit and short ones keep size 34. A title measuring 275 gets 34 * 220 /
    // 275 = 27.2.
    if (w > 220) px *= 220 / w;
    Mask text = centredText(c, f, app.title, px, s / 2, 196);
    c.shadow(text, 0, 3, 2.5f, withAlpha(shade(hex(app.to), 0.35f), 0.7f));
    c.fill(text, hex(0xffffff));
    // A glossy sheen across the top half.
    Mask top = maskMin(shape, c.shape([&](float, float y) { return y - s * 0.45f; }));
    gloss(c, top, 0, s * 0.45f, 0.18f);
}

}  // namespace

void addPromos(std::vector<Resource>& out) {
    // The count must match the table size. Each lambda copies n, so it does not depend on the loop
    // variable still existing.
    for (int n = 0; n < 32; ++n)
        out.push_back(
            spriteResource("Promos/" + std::to_string(n) + "Ad", 256, 256, [n](Canvas& c) { tile(c, n); }));
}

}  // namespace th::artgen
