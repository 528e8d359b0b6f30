/*
 * Computes the camera effects of the first-person controller. The field-of-view kick is written
 * straight to the camera by a routine that resumes every frame, while the head bob and the landing
 * dip only produce a position and an offset that the controller applies. Both setup() calls must
 * come first, because the kick and the bob are measured from the values recorded there.
 */
#include "player/camera_bobs.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace game {

void FovKick::describe(th::StructBuilder<FovKick>& s) {
    s.field("increase", &FovKick::increase)
        .field("timeToIncrease", &FovKick::timeToIncrease)
        .field("timeToDecrease", &FovKick::timeToDecrease)
        .field("curve", &FovKick::curve)
        .field("baseFieldOfView", &FovKick::baseFieldOfView);
}

void FovKick::setup(const th::Camera& camera) { baseFieldOfView = camera.fieldOfView; }

// Reads progress back from the view by inverting the default linear curve: with base 60 and
// increase 3, a view at 61.5 gives 0.5. The zero test avoids dividing by an increase of 0.
float FovKick::progressOf(const th::Camera& camera) const {
    if (increase == 0) return 0;
    return std::clamp((camera.fieldOfView - baseFieldOfView) / increase, 0.0f, 1.0f);
}

th::Routine FovKick::kickUp(th::Ref<th::Camera> camera, const th::World* owner) {
    if (!camera) co_return;
    float t = progressOf(*camera) * timeToIncrease;
    // The camera may go away between frames, so the reference is tested after each resume. A time
    // of 0 skips the loop, and with it the division.
    while (t < timeToIncrease) {
        if (!camera) co_return;
        camera->fieldOfView = baseFieldOfView + curve.evaluate(t / timeToIncrease) * increase;
        t += float(owner->time().deltaTime);
        co_await th::nextFrame();
    }
    // The last pass stops short of the full time, so the end value is written exactly.
    if (camera) camera->fieldOfView = baseFieldOfView + curve.evaluate(1) * increase;
}

th::Routine FovKick::kickDown(th::Ref<th::Camera> camera, const th::World* owner) {
    if (!camera) co_return;
    // Time runs backwards here, so the same curve is retraced from the current progress down to 0.
    float t = progressOf(*camera) * timeToDecrease;
    while (t > 0) {
        if (!camera) co_return;
        camera->fieldOfView = baseFieldOfView + curve.evaluate(t / timeToDecrease) * increase;
        t -= float(owner->time().deltaTime);
        co_await th::nextFrame();
    }
    if (camera) camera->fieldOfView = baseFieldOfView;
}

void HeadBob::describe(th::StructBuilder<HeadBob>& s) {
    s.field("horizontalRange", &HeadBob::horizontalRange)
        .field("verticalRange", &HeadBob::verticalRange)
        .field("verticalToHorizontalRatio", &HeadBob::verticalToHorizontalRatio)
        .field("curve", &HeadBob::curve)
        .field("cycleX", &HeadBob::cycleX)
        .field("cycleY", &HeadBob::cycleY)
        .field("baseInterval", &HeadBob::baseInterval)
        .field("originalPosition", &HeadBob::originalPosition);
}

void HeadBob::setup(const th::Node& camera, float interval) {
    originalPosition = camera.localPosition();
    baseInterval = interval;
}

// Returns the position for the cycles as they stand and advances them afterwards, so the first
// call after setup() samples the curve at its start.
th::Vec3 HeadBob::doHeadBob(float speed, float dt) {
    // The recorded z is kept, so a camera mounted off the player's centre line stays where it is.
    th::Vec3 p{originalPosition.x + curve.evaluate(cycleX) * horizontalRange,
               originalPosition.y + curve.evaluate(cycleY) * verticalRange, originalPosition.z};
    float step = baseInterval > 0 ? speed * dt / baseInterval : 0.0f;
    cycleX += step;
    cycleY += step * verticalToHorizontalRatio;
    float length = curve.lastTime();
    if (length > 0) {
        // The remainder is kept on wrapping, so the bob stays smooth: with a curve length of 2, a
        // cycle of 2.01 continues at 0.01.
        cycleX = std::fmod(cycleX, length);
        cycleY = std::fmod(cycleY, length);
    }
    return p;
}

void LandingBob::describe(th::StructBuilder<LandingBob>& s) {
    s.field("duration", &LandingBob::duration)
        .field("amount", &LandingBob::amount)
        .field("offset", &LandingBob::offset);
}

th::Routine LandingBob::bobCycle(const th::World* owner) {
    // The first pass raises the offset and the second lowers it. With the defaults and a 0.02 s
    // step, it climbs by 0.01 per step from 0, then falls from 0.1.
    for (float from : {0.0f, 1.0f}) {
        float t = 0;
        while (t < duration) {
            float s = t / duration;
            offset = amount * (from == 0 ? s : 1 - s);
            t += float(owner->time().fixedDeltaTime);
            co_await th::fixedStep();
        }
    }
    // The falling pass ends just above 0, so the rest value is set explicitly.
    offset = 0;
}

}  // namespace game
