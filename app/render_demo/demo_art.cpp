/*
 * Computes the demo's pictures pixel by pixel from repeatable noise, with no image files. An
 * integer hash feeds value noise, four octaves of which make the grain, and make() turns a
 * function of u and v into pixels. The colour and normal maps of a surface use the same layout
 * functions, so the joints and seams of the two line up. There is no shared state: the same size
 * gives the same picture.
 */
#include "demo_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace demo {
namespace {

// Unsigned arithmetic wraps on overflow, so any coordinates are fine. The low 24 bits fit a float
// exactly and give a value from 0 to 1, both included.
float hash(int x, int y, int seed) {
    std::uint32_t h =
        std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}

// Smooth value noise, tiling with the given period.
float noise(float x, float y, int period, int seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        // The double remainder also wraps negative cells: with period 8, -1 becomes 7 and 8
        // becomes 0, so opposite edges read the same values.
        return hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    // These weights have zero slope at both ends of a cell, which hides the grid lines that plain
    // linear blending would show.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float fbm(float u, float v, int seed) {  // u, v in [0, 1): tiles
    float sum = 0, amp = 0.5f;
    // The frequencies are 8, 16, 32 and 64 with weights from 0.5 down to 0.0625, so the sum never
    // exceeds 0.9375. Passing f as the period as well makes each octave repeat when u or v grows
    // by 1.
    for (int o = 0, f = 8; o < 4; ++o, f *= 2, amp *= 0.5f) sum += amp * noise(u * f, v * f, f, seed + o);
    return sum;
}

th::Image make(int size, const std::function<void(float u, float v, float rgba[4])>& fn,
               bool linear = false) {
    th::Image img;
    img.width = img.height = size;
    img.linear = linear;
    img.rgba.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Alpha starts at 1, so a function that sets only the colour gives an opaque picture.
            float c[4] = {0, 0, 0, 1};
            fn((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), c);
            for (int k = 0; k < 4; ++k)
                img.rgba[(std::size_t(y) * size + x) * 4 + k] =
                    std::uint8_t(std::clamp(c[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return img;
}

// Normal map from a height function: row 0 is the top of the picture, +v (green) points up.
th::Image normalsFrom(int size, const std::function<float(float u, float v)>& height, float strength) {
    // One pixel. At the border the samples fall just outside 0 to 1, so a height function has to
    // accept such values.
    float e = 1.0f / float(size);
    return make(
        size,
        [&](float u, float v, float c[4]) {
            float dx = (height(u + e, v) - height(u - e, v)) * strength;
            float dy = (height(u, v - e) - height(u, v + e)) * strength;  // v grows downwards in the picture
            float len = std::sqrt(dx * dx + dy * dy + 1);
            // Maps -1..1 to 0..1 for storage. A flat height gives (0.5, 0.5, 1), and ground rising
            // to the right gives a red below 0.5.
            c[0] = (-dx / len) * 0.5f + 0.5f;
            c[1] = (-dy / len) * 0.5f + 0.5f;
            c[2] = (1 / len) * 0.5f + 0.5f;
        },
        true);
}

// Bricks: 4 rows of 2 bricks per tile, every other row shifted by half a brick.
struct Brick {
    float mortar;  // 0 on a brick face, 1 in the joints
    int id;
};
Brick brickAt(float u, float v) {
    u -= std::floor(u);
    v -= std::floor(v);
    float row = v * 4;
    int r = int(row);
    // In a shifted row one brick crosses the tile's edge: u = 0.8 gives bu = 2.1 and u = 0.1 gives
    // 0.7. Cells 2 and 0 have the same parity, so both halves get the same id and tone.
    float bu = u * 2 + (r % 2 ? 0.5f : 0.0f);
    int b = int(std::floor(bu));
    float fu = bu - float(b), fv = row - float(r);
    // A brick cell is 1/2 wide but 1/4 high, so halving the vertical distances makes all joints
    // equally thick.
    float d = std::min({fu, 1 - fu, (fv)*0.5f, (1 - fv) * 0.5f});
    // Full mortar up to a distance of 0.02, fading to none at 0.04; 0.03 gives 0.5.
    float m = 1 - std::clamp((d - 0.02f) / 0.02f, 0.0f, 1.0f);
    return {m, r * 7 + (b % 2 + 2) % 2};
}

float brickHeight(float u, float v) {
    Brick b = brickAt(u, v);
    return (1 - b.mortar) * 0.6f + fbm(u, v, 11) * 0.4f;
}

float plankHeight(float u, float v) {
    u -= std::floor(u);
    float fu = u * 5 - std::floor(u * 5);
    // Distance to the nearer long edge of one of five planks; the height drops to the noise alone
    // at the seam.
    float seam = std::min(fu, 1 - fu);
    return std::clamp(seam / 0.015f, 0.0f, 1.0f) * 0.7f + fbm(u * 0.25f, v, 5) * 0.3f;
}

}  // namespace

th::Image brickColor(int size) {
    return make(size, [](float u, float v, float c[4]) {
        Brick b = brickAt(u, v);
        // One value per brick id, from 0.7 to 1, so a whole brick is lighter or darker than its
        // neighbours.
        float tone = 0.85f + 0.3f * hash(b.id, 3, 1) - 0.15f;
        float grain = 0.8f + 0.4f * fbm(u, v, 21);
        float br = 0.62f * tone * grain, bg = 0.30f * tone * grain, bb = 0.22f * tone * grain;
        float m = 0.72f + 0.1f * fbm(u, v, 31);
        c[0] = br + (m - br) * b.mortar;
        c[1] = bg + (m * 0.97f - bg) * b.mortar;
        c[2] = bb + (m * 0.9f - bb) * b.mortar;
    });
}

th::Image brickNormal(int size) { return normalsFrom(size, brickHeight, 6.0f); }

th::Image plankColor(int size) {
    return make(size, [](float u, float v, float c[4]) {
        int plank = int(u * 5);
        float tone = 0.85f + 0.3f * hash(plank, 1, 9);
        // The offset per plank moves each one to another part of the noise, so the grain does not
        // run on across a seam.
        float grain = 0.75f + 0.5f * fbm(u * 0.2f + float(plank) * 0.37f, v * 3, 41);
        float h = plankHeight(u, v);
        float k = tone * grain * (0.55f + 0.45f * h);
        c[0] = 0.66f * k;
        c[1] = 0.46f * k;
        c[2] = 0.28f * k;
    });
}

th::Image plankNormal(int size) { return normalsFrom(size, plankHeight, 3.0f); }

th::Image dirtBlot(int size) {
    return make(size, [](float u, float v, float c[4]) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy) * 2;
        float n = fbm(u, v, 77);
        // At the centre even n = 0 gives 1.6 - 0.6 = 1, so the middle is opaque. In the corners r
        // is about 1.4 and the sum stays below 0, so they are fully clear; in between the noise
        // frays the outline.
        float a = std::clamp((1.0f - r) * 1.6f + (n - 0.5f) * 1.2f, 0.0f, 1.0f);
        c[0] = 0.30f + 0.1f * n;
        c[1] = 0.24f + 0.08f * n;
        c[2] = 0.12f;
        c[3] = a;
    });
}

}  // namespace demo
