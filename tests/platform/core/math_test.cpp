/*
 * Checks angle conversions, seeded random draws and layer names. Random and Layers are called
 * without an object, so a seed or name set by one test stays set for what runs after it. The
 * random test depends on its own order: it records a sequence from one seed, then seeds again and
 * expects the same numbers with effect draws mixed in.
 */
#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace th {
namespace {

TEST(Math, EulerRoundTripsAndYawTurnsForwardTowardsRight) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 90.5f, 0}, {45, 180, 270}, {0, 359, 1}};
    for (Vec3 e : cases) {
        Quat a = eulerToQuat(e);
        Quat b = eulerToQuat(quatToEuler(a));
        // A quaternion and its negative are the same rotation, hence the absolute value: a dot
        // product of 1 or -1 means equal.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << " " << e.y << " " << e.z;
    }
    Vec3 f = eulerToQuat({0, 90, 0}) * kForward;
    EXPECT_NEAR(f.x, 1, 1e-5);  // positive yaw is clockwise seen from above
    Vec3 up = eulerToQuat({-90, 0, 0}) * kForward;
    EXPECT_NEAR(up.y, 1, 1e-5);  // negative pitch looks up
}

TEST(Random, RangesStayInsideAndTheSeedReplays) {
    Random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        int v = Random::range(0, 2);
        ASSERT_TRUE(v == 0 || v == 1);
        first.push_back(v);
        float f = Random::range(3.0f, 5.0f);
        ASSERT_GE(f, 3.0f);
        ASSERT_LE(f, 5.0f);
    }
    EXPECT_GT(std::count(first.begin(), first.end(), 1), 400);
    // Effect draws in between, in and out of range, leave the game's sequence as it was.
    Random::seed(42);
    std::vector<int> effects;
    for (int i = 0; i < 1000; ++i) {
        effects.push_back(Random::effectRange(1, 4));
        ASSERT_TRUE(effects.back() >= 1 && effects.back() < 4);
        ASSERT_EQ(Random::range(0, 2), first[i]);
        // Repeats the recording loop's float draw; without it the next range(0, 2) would read
        // another place in the sequence.
        Random::range(3.0f, 5.0f);
    }
    EXPECT_EQ(Random::range(5, 5), 5);
    Random::seed(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random::effectRange(1, 4), effects[i]);  // it replays too
}

TEST(Layers, NamesAndMasks) {
    Layers::setName(8, "Objects");
    Layers::setName(9, "Bucket");
    EXPECT_EQ(Layers::mask({"Objects", "Bucket"}), (1u << 8) | (1u << 9));
    EXPECT_EQ(Layers::index("Nope"), -1);
}

}  // namespace
}  // namespace th
