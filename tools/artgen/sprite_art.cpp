/*
 * Paints the game logo, a four-frame swipe hint and the menu background. Shapes are given as
 * signed distances, negative inside, which the canvas turns into masks; min joins shapes and
 * subtracting a number grows them. Outlined art joins its parts into one mask, fills grown copies
 * of it as rims, then paints the parts on top, so the order of fills matters. The logo draws the
 * house motif first and fits the title to its right. addSpriteArt registers each picture with its
 * size and drawing function.
 */
#include <tuple>

#include "tools/artgen/noise.h"
#include "tools/artgen/sprite_kit.h"

namespace th::artgen {

namespace {

// Outline colour shared by the house, the title and the sparkles, so that the logo reads as one
// piece.
const Colour kInk = hex(0x0f4f55);

Mask sparkleShape(const Canvas& c, float cx, float cy, float r) {
    // Four points with a narrow waist of 0.28 r. Subtracting 0.06 r below rounds the tips.
    auto pts = sd::starPoints(cx, cy, r, r * 0.28f, 4);
    return c.shape([&](float x, float y) { return sd::polygon(x, y, pts) - r * 0.06f; });
}

// A little house with a broom leaning on it; the house's bounding box is about x 40..250, y 40..290.
void houseMotif(Canvas& c) {
    // Corners are listed as x, y pairs. Subtracting 10 from the distance grows and rounds the
    // triangle, lifting its peak from y 66 to y 56.
    std::vector<float> roof = {46, 150, 140, 66, 234, 150};
    Mask roofM = c.shape([&](float x, float y) { return sd::polygon(x, y, roof) - 10; });
    Mask chimney = c.shape([](float x, float y) { return sd::box(x, y, 196, 98, 12, 26, 4); });
    Mask body = c.shape([](float x, float y) { return sd::box(x, y, 140, 214, 74, 70, 12); });
    Mask handle = c.shape([](float x, float y) { return sd::capsule(x, y, 262, 70, 222, 236, 6.5f); });
    std::vector<float> bristles = {200, 232, 240, 236, 252, 290, 186, 284};
    Mask brush = c.shape([&](float x, float y) { return sd::polygon(x, y, bristles) - 4; });
    Mask band = c.shape([](float x, float y) { return sd::box(x, y, 220, 232, 22, 7, 4); });
    // Joined before growing, so a single rim runs around house and broom together instead of
    // crossing between the parts.
    Mask all = maskMax(maskMax(maskMax(roofM, chimney), body), maskMax(maskMax(handle, brush), band));

    // One distance field serves both rims. White reaches 16 units and ink 7, which leaves 9 units
    // of white showing.
    Mask dist = c.distance(all);
    Mask outer = c.grownFrom(dist, 16);
    c.shadow(outer, 0, 8, 7, hex(0x000000, 0.25f));
    c.fill(outer, hex(0xffffff));
    c.fill(c.grownFrom(dist, 7), kInk);

    c.fillVertical(chimney, hex(0xff9a7a), hex(0xd9573a), 70, 124);
    c.fillVertical(body, hex(0xfff8ea), hex(0xf3e3c6), 144, 284);
    // Painted after chimney and body, so the roof covers the chimney's foot and the top edge of
    // the wall.
    c.fillVertical(roofM, hex(0xff8f6b), hex(0xe4543a), 60, 160);
    gloss(c, roofM, 60, 130, 0.3f);
    // Door with a knob, and a window with its cross.
    Mask doorM = c.shape([](float x, float y) { return sd::box(x, y, 140, 246, 22, 38, 9); });
    // Same box as the door but 4 units larger; painting the door over it leaves an even ink frame.
    c.fill(c.shape([](float x, float y) { return sd::box(x, y, 140, 246, 22, 38, 9) - 4; }), kInk);
    c.fillVertical(doorM, hex(0xd99a62), hex(0xb4733e), 208, 284);
    c.fill(c.shape([](float x, float y) { return sd::circle(x, y, 152, 250, 3.5f); }), hex(0xffe08a));
    Mask window = c.shape([](float x, float y) { return sd::box(x, y, 98, 196, 20, 20, 5); });
    c.fill(c.shape([](float x, float y) { return sd::box(x, y, 98, 196, 20, 20, 5) - 4; }), kInk);
    c.fillVertical(window, hex(0xbdeeff), hex(0x6cc6ee), 176, 216);
    c.fill(c.shape([](float x, float y) {
        // The smaller of two distances is the union of both bars, forming the window's cross.
        return std::min(sd::box(x, y, 98, 196, 20, 2), sd::box(x, y, 98, 196, 2, 20));
    }),
           kInk);
    c.fill(c.shape([](float x, float y) { return sd::box(x, y, 188, 196, 20, 20, 5); }), kInk);
    // The frame here is made by shrinking the pane from 20 to 16, where the other window grows its
    // frame outwards.
    c.fillVertical(c.shape([](float x, float y) { return sd::box(x, y, 188, 196, 16, 16, 3); }),
                   hex(0xffe7a0), hex(0xffc65c), 180, 212);
    // The broom.
    c.fillVertical(handle, hex(0xe8b27a), hex(0xb97c45), 70, 236);
    c.fillVertical(brush, hex(0xffd66b), hex(0xf2a531), 232, 290);
    for (int k = 0; k < 4; ++k) {
        // Strands start at x 206, 217, 228 and 239, and their lower ends shift by -4 to 3.5, so
        // they fan out with the brush.
        float x0 = 206 + k * 11.0f;
        c.fill(c.shape([&](float x, float y) {
            return sd::capsule(x, y, x0, 244, x0 - 4 + k * 2.5f, 282, 1.4f);
        }),
               hex(0xc98422, 0.8f));
    }
    // Painted last to hide the joint between handle and bristles.
    c.fill(band, hex(0xe4543a));
}

void logo(Canvas& c) {
    houseMotif(c);
    const Font& f = fonts().display;
    const std::string title = "Tidyholm";
    float px = 200;
    float width = f.textWidth(title, px);
    // Shrinks only when too wide: a width of 800 gives 200 * 690 / 800 = 172.5. The width is then
    // measured again, because the centring and the sparkle positions depend on the final size.
    if (width > 690) px *= 690 / width;
    width = f.textWidth(title, px);
    // Centres the title in the 700 units from x 300, right of the house. Adding half the capital
    // height puts the middle of the capitals at y 168.
    float x0 = 300 + (700 - width) / 2, baseline = 168 + f.capHeight(px) / 2;
    Mask text = textMask(c, f, title, px, x0, baseline);
    Mask dist = c.distance(text);
    Mask outer = c.grownFrom(dist, 18);
    c.shadow(outer, 0, 8, 7, hex(0x000000, 0.25f));
    c.fill(outer, hex(0xffffff));
    c.fill(c.grownFrom(dist, 9), kInk);
    float top = baseline - f.capHeight(px) * 1.3f, bottom = baseline + px * 0.25f;
    c.fillVertical(text, hex(0x8af5e2), hex(0x16a190), top, bottom);
    // Limits the sheen to the upper part of the letters.
    Mask upper = maskMin(text, c.shape([&](float, float y) { return y - (top + bottom) * 0.47f; }));
    gloss(c, upper, top, (top + bottom) * 0.5f, 0.4f);
    // A few sparkles: it is a cleaning game.
    for (auto [sx, sy, sr] : {std::tuple{x0 + width - 26, 50.0f, 24.0f},
                              std::tuple{x0 + width - 66, 26.0f, 13.0f}, std::tuple{x0 - 8, 262.0f, 15.0f}}) {
        // Positions derive from x0 and width, so sparkles follow the title if its size changes.
        Mask s = sparkleShape(c, sx, sy, sr);
        c.fill(c.grown(s, 4), kInk);
        c.fill(s, hex(0xfff5b0));
    }
}

// A cartoon hand pointing up, its fingertip at (fx, fy); k scales it about the fingertip.
Mask pointingHand(const Canvas& c, float fx, float fy, float k) {
    return c.shape([&](float x, float y) {
        // Moves the pixel into the hand's own units, with the fingertip at the origin. The first
        // capsule starts at v = 12 with radius 12, so its tip touches exactly 0.
        float u = (x - fx) / k, v = (y - fy) / k;
        float d = sd::capsule(u, v, 0, 12, 0, 58, 12);
        // The palm, then three folded fingers to the right of the pointing one, and last the thumb
        // on the left.
        d = std::min(d, sd::box(u, v, 17, 92, 32, 30, 17));
        d = std::min(d, sd::capsule(u, v, 21, 60, 23, 72, 11));
        d = std::min(d, sd::capsule(u, v, 38, 64, 40, 76, 10.5f));
        d = std::min(d, sd::capsule(u, v, 52, 72, 52, 84, 9.5f));
        d = std::min(d, sd::capsule(u, v, -10, 100, -24, 78, 10.5f));
        // Back to canvas units: 10 hand units at k = 1.15 are 11.5 on the canvas. Without this,
        // edges and outlines would be measured at the wrong scale.
        return d * k;
    });
}

// Frame k of four: a finger swiping from left to right, leaving a fading trail.
void gesture(Canvas& c, int frame) {
    // Fingertip per frame along a shallow arc; frame must be 0 to 3.
    const float tips[4][2] = {{62, 58}, {94, 52}, {126, 52}, {158, 58}};
    const float k = 1.15f;
    float fx = tips[frame][0], fy = tips[frame][1];
    const Colour glow = hex(0x7fd3ff);
    // The first frame has no path behind it yet, so it shows two rings around the touch point
    // instead of a trail.
    if (frame == 0) {
        for (auto [r, a] : {std::pair{24.0f, 0.9f}, std::pair{38.0f, 0.5f}}) {
            Mask ring = c.shape([&](float x, float y) { return sd::ring(x, y, fx, fy, r, 3.5f); });
            c.fill(c.grown(ring, 1.5f), hex(0x27313d, a * 0.6f));
            c.fill(ring, withAlpha(glow, a));
        }
    } else {
        float sx = tips[0][0], sy = tips[0][1];
        Mask trail = c.shape([&](float x, float y) { return sd::capsule(x, y, sx, sy, fx, fy, 9); });
        // 0 at the start of the swipe and nearly 1 at the finger: in frame 1 the tip gives 32 /
        // 33, about 0.97.
        auto fade = [&](float x) { return clamp01((x - sx) / (fx - sx + 1)); };
        c.fillWith(c.grown(trail, 2), [&](float x, float) { return hex(0x27313d, 0.5f * fade(x)); });
        c.fillWith(trail, [&](float x, float) { return withAlpha(glow, 0.9f * fade(x)); });
    }
    Mask hand = pointingHand(c, fx, fy, k);
    // The cuff's top lies at 121 hand units and the palm ends at 122, so they overlap and the
    // joined outline has no gap.
    Mask cuff = c.shape(
        [&](float x, float y) { return sd::box(x, y, fx + 17 * k, fy + 132 * k, 31 * k, 11 * k, 6); });
    Mask all = maskMax(hand, cuff);
    Mask outer = c.grown(all, 4);
    c.shadow(outer, 3, 6, 4, hex(0x000000, 0.3f));
    c.fill(outer, hex(0x27313d));
    c.fillVertical(hand, hex(0xffffff), hex(0xdfe6ee), fy, fy + 130 * k);
    c.fillVertical(cuff, hex(0x7cc4f7), hex(0x3d8fd1), fy + 120 * k, fy + 144 * k);
    // Knuckle creases.
    for (float dx : {30.0f, 46.0f})
        c.fill(c.shape([&](float x, float y) {
            return sd::capsule(x, y, fx + dx * k, fy + 84 * k, fx + (dx + 1) * k, fy + 90 * k, 1.3f);
        }),
               hex(0x9aa6b4));
}

// Soft sky-to-mint backdrop with soap bubbles for the menus.
void menuBackground(Canvas& c) {
    float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // Covers everything. The mask takes its size from the image, whereas the shading below works
    // in canvas units.
    Mask all(c.image().width(), c.image().height(), 1.0f);
    c.fillWith(all, [&](float x, float y) {
        // The weights add up to 1, so t reaches 1 at the bottom right corner. The second blend
        // starts at 0.55, before the first ends at 0.6, which avoids a flat band between them.
        float t = clamp01((x / w) * 0.45f + (y / h) * 0.55f);
        return mix(mix(hex(0x8fdcf0), hex(0xb4ecdf), smoothstep(0.0f, 0.6f, t)), hex(0xf4f9d8),
                   smoothstep(0.55f, 1.0f, t));
    });
    // A fixed seed keeps the bubble layout; changing the order or number of draws rearranges the
    // bubbles.
    Rng r(500);
    for (int i = 0; i < 26; ++i) {
        float bx = r.range(0, w), by = r.range(0, h), br = r.range(14, 70);
        // Bounds for shapeIn, with 4 spare units so that the ring's outer half and its soft edge
        // are not cut off.
        float x0 = bx - br - 4, y0 = by - br - 4, x1 = bx + br + 4, y1 = by + br + 4;
        c.fill(c.shapeIn(x0, y0, x1, y1, [&](float x, float y) { return sd::circle(x, y, bx, by, br); }),
               hex(0xffffff, 0.12f));
        c.fill(c.shapeIn(
                   x0, y0, x1, y1,
                   [&](float x, float y) { return sd::ring(x, y, bx, by, br, std::max(1.5f, br * 0.04f)); }),
               hex(0xffffff, 0.5f));
        // Highlight up and to the left, about 0.57 br from the centre, so it stays within the
        // bubble.
        float hx = bx - br * 0.4f, hy = by - br * 0.4f;
        c.fill(c.shapeIn(x0, y0, x1, y1,
                         [&](float x, float y) { return sd::ellipse(x, y, hx, hy, br * 0.22f, br * 0.13f); }),
               hex(0xffffff, 0.7f));
    }
}

}  // namespace

void addSpriteArt(std::vector<Resource>& out) {
    out.push_back(spriteResource("Sprites/Logo", 1024, 320, logo));
    // Applies to the entry just pushed, so it must directly follow its push_back.
    out.back().cost = 8;
    for (int k = 0; k < 4; ++k)
        out.push_back(spriteResource("Sprites/Gesture " + std::to_string(k), 256, 256,
                                     [k](Canvas& c) { gesture(c, k); }));
    out.push_back(spriteResource("Sprites/Menu Background", 960, 540, menuBackground, 1));
    out.back().cost = 3;
}

}  // namespace th::artgen
