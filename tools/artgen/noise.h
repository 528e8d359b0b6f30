#pragma once

#include <cstdint>

namespace th::artgen {

// Small deterministic generator (splitmix64); the same seed gives the same stream everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    // Uniform in [0, 1).
    float uniform();
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n).
    int below(int n);
    // Roughly normal, mean 0, deviation 1.
    float gauss();

private:
    uint64_t s_;
};

uint32_t hash3(int x, int y, uint32_t seed);
// Hash to a float in [0, 1).
float hashUnit(int x, int y, uint32_t seed);

// Gradient noise in about [-1, 1] that repeats every px cells in x and py cells in y.
float noise(float x, float y, int px, int py, uint32_t seed);
inline float noise(float x, float y, int period, uint32_t seed) { return noise(x, y, period, period, seed); }
// Sum of octaves of tileable noise; x, y in cells of the base periods. Result in about [-1, 1].
float fbm(float x, float y, int px, int py, int octaves, uint32_t seed, float gain = 0.5f);
inline float fbm(float x, float y, int period, int octaves, uint32_t seed, float gain = 0.5f) {
    return fbm(x, y, period, period, octaves, seed, gain);
}
// 1 - |noise| summed over octaves: sharp ridges, in about [0, 1].
float ridged(float x, float y, int px, int py, int octaves, uint32_t seed);
inline float ridged(float x, float y, int period, int octaves, uint32_t seed) {
    return ridged(x, y, period, period, octaves, seed);
}

// Distances to the nearest and second-nearest feature point of a tileable cell pattern, plus the id of
// the nearest cell.
struct Cells {
    float f1, f2;
    uint32_t id;
};
Cells cells(float x, float y, int period, uint32_t seed, float jitter = 1.0f);

}  // namespace th::artgen
