#pragma once
// A world with its tween service, frames of 1/16 s (exact in binary, so 0.25 s is four frames),
// and a component that records the calls it receives by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/tween/tweens.h"

namespace th::test {

constexpr double kDt = 1.0 / 16.0;

class Receiver : public Component {
    TH_COMPONENT(Receiver, Component)
public:
    struct Call {
        std::string method;
        double time;
        Ref<Node> object;
        int number = 0;
    };
    std::vector<Call> calls;

    void DestroyTrash(Node* bag) { calls.push_back({"DestroyTrash", world().time().time, bag}); }
    void Stars() { calls.push_back({"Stars", world().time().time, nullptr}); }
    void Count(int n) { calls.push_back({"Count", world().time().time, nullptr, n}); }
};

inline void expectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Same orientation, whatever Euler reading either side has.
inline void expectSameRotation(const Quat& a, const Quat& b) {
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f, 1e-5f);
}

class TweenTest : public ::testing::Test {
protected:
    void run(double seconds) {
        for (long i = std::lround(seconds / kDt); i > 0; --i) w.frame(kDt);
    }

    World w;
    Tweens tweens{w};
};

}  // namespace th::test
