/*
 * Deterministic random numbers and tileable noise patterns. Rng is a sequential stream, while
 * hash3 gives a value for a grid position directly, so the patterns can be evaluated at any point
 * in any order. Tiling comes from wrapping lattice coordinates before they are hashed, so that
 * opposite edges see the same values. fbm and ridged stack octaves of noise, and cells measures
 * distances to scattered points.
 */
#include "tools/artgen/noise.h"

#include <cmath>

#include "tools/artgen/canvas.h"

namespace th::artgen {

uint64_t Rng::next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly; the largest result is 1 - 1/2^24, so
// rounding cannot reach 1.
float Rng::uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

// The shift leaves 31 bits, so the value stays non-negative as an int. For n <= 0 the result is 0
// and the stream does not advance.
int Rng::below(int n) { return n <= 0 ? 0 : static_cast<int>((next() >> 33) % static_cast<uint64_t>(n)); }

// Four uniforms sum to mean 2 with variance 4/12, so multiplying by the square root of 3 gives
// deviation 1. Results stay within about 3.46 of zero.
float Rng::gauss() {
    float s = 0;
    for (int i = 0; i < 4; ++i) s += uniform();
    return (s - 2.0f) * 1.7320508f;
}

uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float hashUnit(int x, int y, uint32_t seed) {
    return static_cast<float>(hash3(x, y, seed) >> 8) / 16777216.0f;
}

namespace {

int wrap(int v, int period) {
    // The remainder takes the sign of v in C++: -1 % 8 is -1, corrected here to 7. period must not
    // be 0.
    int r = v % period;
    return r < 0 ? r + period : r;
}

float grad(int ix, int iy, int px, int py, uint32_t seed, float dx, float dy) {
    // Sixteen evenly spread unit gradients.
    static const float gx[16] = {1.0f,  0.9239f,  0.7071f,  0.3827f,  0.0f, -0.3827f, -0.7071f, -0.9239f,
                                 -1.0f, -0.9239f, -0.7071f, -0.3827f, 0.0f, 0.3827f,  0.7071f,  0.9239f};
    uint32_t h = hash3(wrap(ix, px), wrap(iy, py), seed) >> 7 & 15u;
    // The table holds cosines, and reading it four entries on, a quarter turn, supplies the other
    // component of the unit vector.
    return gx[h] * dx + gx[(h + 4) & 15u] * dy;
}

// Slope and curvature are zero at 0 and 1, which hides the seams between lattice cells.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float noise(float x, float y, int px, int py, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    float n00 = grad(ix, iy, px, py, seed, dx, dy);
    float n10 = grad(ix + 1, iy, px, py, seed, dx - 1, dy);
    float n01 = grad(ix, iy + 1, px, py, seed, dx, dy - 1);
    float n11 = grad(ix + 1, iy + 1, px, py, seed, dx - 1, dy - 1);
    float u = fade(dx), v = fade(dy);
    float a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
    // With unit gradients the peak is about 0.707, at a cell's centre; the factor brings it to 1.
    return (a + (b - a) * v) * 1.41421356f;
}

float fbm(float x, float y, int px, int py, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, y, px, py, seed + static_cast<uint32_t>(o) * 977u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        // The periods double along with the coordinates, so every octave still repeats over the
        // same area. Dividing by norm (1.75 for three octaves at gain 0.5) keeps the range
        // independent of the count, which must be at least 1.
        px *= 2;
        py *= 2;
    }
    return sum / norm;
}

float ridged(float x, float y, int px, int py, int octaves, uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Peaks where the noise crosses zero; squaring narrows those crossings into ridges.
        float n = 1.0f - std::fabs(noise(x, y, px, py, seed + static_cast<uint32_t>(o) * 1013u));
        sum += amp * n * n;
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        px *= 2;
        py *= 2;
    }
    return sum / norm;
}

Cells cells(float x, float y, int period, uint32_t seed, float jitter) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Cells r{1e9f, 1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int cx = ix + i, cy = iy + j;
            // Hashes use the wrapped cell so the pattern repeats, but distances use the unwrapped
            // one, so a neighbour across the seam is still one cell away.
            int wx = wrap(cx, period), wy = wrap(cy, period);
            float px = cx + 0.5f + (hashUnit(wx, wy, seed) - 0.5f) * jitter;
            float py = cy + 0.5f + (hashUnit(wx, wy, seed ^ 0x5bd1e995u) - 0.5f) * jitter;
            float d = len2d(px - x, py - y);
            if (d < r.f1) {
                // The old nearest becomes the second nearest, so f1 <= f2 holds throughout.
                r.f2 = r.f1;
                r.f1 = d;
                r.id = hash3(wx, wy, seed + 17u);
            } else if (d < r.f2) {
                r.f2 = d;
            }
        }
    return r;
}

}  // namespace th::artgen
