/*
 * Two separate xoshiro128** generators sit behind static functions, so all callers share their
 * state. A game draw never advances the effects sequence, nor the other way round. Both are seeded
 * with 1 during static initialisation, so a run that never calls seed repeats the same numbers.
 */
#include "platform/core/random.h"

namespace th {
namespace {
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro128**, seeded through splitmix64.
struct Sequence {
    // Not all zero: xoshiro could never leave that state and would return 0 for good.
    std::uint32_t s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};
    void seed(std::uint64_t v) {
        std::uint64_t a = splitmix(v), b = splitmix(v);
        s[0] = std::uint32_t(a);
        s[1] = std::uint32_t(a >> 32);
        s[2] = std::uint32_t(b);
        s[3] = std::uint32_t(b >> 32);
    }
    std::uint32_t next() {
        std::uint32_t result = rotl(s[1] * 5, 7) * 9;
        std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }
    int range(int lo, int hi) {
        if (hi <= lo) return lo;
        std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo);
        // The top 32 bits of draw times span fall in 0 to span - 1: for range(10, 14), a draw of
        // 0x80000000 gives 2, hence 12.
        return int(std::int64_t(lo) + std::int64_t((std::uint64_t(next()) * span) >> 32));
    }
};
Sequence game, effects;

struct Seeder {
    Seeder() { Random::seed(1); }
} seeder;
}  // namespace

void Random::seed(std::uint64_t v) {
    game.seed(v);
    effects.seed(v ^ 0xEFFEC75EEDull);
}

std::uint32_t Random::next() { return game.next(); }

int Random::range(int lo, int hi) { return game.range(lo, hi); }

int Random::effectRange(int lo, int hi) { return effects.range(lo, hi); }

float Random::range(float lo, float hi) {
    double u = double(next()) / 4294967295.0;  // [0, 1] closed
    return float(lo + (double(hi) - lo) * u);
}

}  // namespace th
