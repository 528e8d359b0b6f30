#pragma once
// A looping procedural motion: while enabled, each axis of the local position and of the local Euler
// angles swings by amplitude * sin(2 pi (t / period + phase)), added on top of the pose the object had
// when the animator was enabled; disabling it takes the offset away again. Phases are in cycles.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace th {

class Animator : public Component {
    TH_COMPONENT(Animator, Component)
public:
    Vec3 positionAmplitude{0.0f};
    Vec3 positionPhase{0.0f};
    Vec3 eulerAmplitude{0.0f};  // degrees
    Vec3 eulerPhase{0.0f};
    float period = 1;  // seconds per cycle
    float speed = 1;   // multiplies time

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void apply(Vec3 position, Vec3 euler);
    double time_ = 0;
    Vec3 appliedPosition_{0.0f};
    Quat appliedRotation_{1, 0, 0, 0};
};

}  // namespace th
