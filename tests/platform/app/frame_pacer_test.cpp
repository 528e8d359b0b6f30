#include "platform/app/frame_pacer.h"

#include <gtest/gtest.h>

namespace th::test {
namespace {

// Runs frames of the given lengths through a pacer at 60 Hz; gives when each frame starts.
std::vector<double> starts(std::initializer_list<double> lengths, double period = 1.0 / 60) {
    FramePacer pacer(period);
    std::vector<double> out;
    double t = 0;
    for (double len : lengths) {
        out.push_back(t);
        t += len;
        t += pacer.waitAfterFrame(t);
    }
    return out;
}

TEST(FramePacer, QuickFramesWaitForTheDisplaySlowOnesNeverCatchUp) {
    const double p = 1.0 / 60;
    // Quick frames (2 ms) start a period apart once the schedule runs.
    std::vector<double> s = starts({0.002, 0.002, 0.002, 0.002});
    EXPECT_NEAR(s[2] - s[1], p, 1e-9);
    EXPECT_NEAR(s[3] - s[2], p, 1e-9);
    // A slow frame (50 ms) is followed at once, and the quick ones after it are paced again, not hurried.
    s = starts({0.002, 0.002, 0.050, 0.002, 0.002, 0.002});
    EXPECT_NEAR(s[3] - s[2], 0.050, 1e-9);
    EXPECT_NEAR(s[4] - s[3], p, 1e-9);
    EXPECT_NEAR(s[5] - s[4], p, 1e-9);
    // Frames as long as a period (a driver that waits at the swap) never sleep.
    FramePacer vsynced(p);
    double t = 0;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(vsynced.waitAfterFrame(t += p + 1e-6), 0.0) << i;
    // No period: no pacing.
    FramePacer off(0);
    EXPECT_EQ(off.waitAfterFrame(0.001), 0.0);
    EXPECT_EQ(off.waitAfterFrame(0.002), 0.0);
}

}  // namespace
}  // namespace th::test
