/*
 * Adds a sine offset to an object's local pose on each update. The applied fields record what the
 * node carries. Each new offset replaces the last one through them, and disabling swaps in zero.
 */
#include "platform/render/animator.h"

#include <cmath>

#include "platform/core/world.h"

namespace th {

TH_DEFINE_TYPE(Animator) {
    t.field("positionAmplitude", &Animator::positionAmplitude);
    t.field("positionPhase", &Animator::positionPhase);
    t.field("eulerAmplitude", &Animator::eulerAmplitude);
    t.field("eulerPhase", &Animator::eulerPhase);
    t.field("period", &Animator::period);
    t.field("speed", &Animator::speed);
}

void Animator::onEnable() {
    time_ = 0;
    appliedPosition_ = Vec3(0.0f);
    appliedRotation_ = Quat(1, 0, 0, 0);
}

void Animator::onDisable() { apply(Vec3(0.0f), Vec3(0.0f)); }

void Animator::update() {
    time_ += world().time().deltaTime * speed;
    // A period of 0 or less leaves a constant offset: amplitude 2 at phase 0.25 gives 2.
    const double cycles = period > 0 ? time_ / period : 0;
    auto wave = [&](Vec3 amplitude, Vec3 phase) {
        Vec3 out;
        for (int i = 0; i < 3; ++i)
            out[i] = amplitude[i] * float(std::sin(6.283185307179586 * (cycles + phase[i])));
        return out;
    };
    apply(wave(positionAmplitude, positionPhase), wave(eulerAmplitude, eulerPhase));
}

// Replaces the offset applied last time by the new one, so other changes of the pose in between are kept.
void Animator::apply(Vec3 position, Vec3 euler) {
    Node* n = node();
    Quat rotation = eulerToQuat(euler);
    n->setLocalPosition(n->localPosition() - appliedPosition_ + position);
    // The old offset is the rightmost factor, so its inverse must come directly after it;
    // normalizing keeps rounding error from building up.
    n->setLocalRotation(glm::normalize(n->localRotation() * glm::inverse(appliedRotation_) * rotation));
    appliedPosition_ = position;
    appliedRotation_ = rotation;
}

}  // namespace th
