#pragma once
// The one seedable random generator of the game (the headless front end seeds it for exact replays).
#include <cstdint>

namespace th {

class Random {
public:
    static void seed(std::uint64_t s);
    static std::uint32_t next();
    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Uniform in [min, max], both ends included.
    static float range(float min, float max);
};

}  // namespace th
