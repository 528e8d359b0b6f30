#pragma once
// The one seedable random generator of the game (the headless front end seeds it for exact replays).
#include <cstdint>

namespace th {

class Random {
public:
    // Seeds the game's sequence and, from the same seed, the effects sequence below.
    static void seed(std::uint64_t s);
    static std::uint32_t next();
    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included.
    static float range(float min, float max);

    // A second sequence for what only varies how things sound or look (which footstep plays), so that
    // how far a player walks does not shift the draws that decide tasks and job offers.
    static int effectRange(int minInclusive, int maxExclusive);
};

}  // namespace th
