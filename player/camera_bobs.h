#pragma once
// The three camera effects the first-person controller owns: the field-of-view kick when running
// starts or stops, the head bob while walking and the dip of the view on landing. Plain objects
// serialised inside the controller; their routines run on the controller.
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "player/curve.h"

namespace th {
class Camera;
class Node;
class World;
}  // namespace th

namespace game {

// Eases the camera's field of view up by `increase` degrees (running) and back to its base value
// (walking). Either kick starts from the progress the current field of view implies, so a kick that
// interrupts the other one continues from where the view is.
struct FovKick {
    float increase = 3;        // degrees
    float timeToIncrease = 1;  // seconds
    float timeToDecrease = 1;
    Curve curve{{0, 0, 1, 1}, {1, 1, 1, 1}};  // progress 0..1 to share of `increase`; linear unless set

    float baseFieldOfView = 60;  // recorded by setup()

    void setup(const th::Camera& camera);
    // One step per frame; `owner` is the world the routine runs in (for the frame time).
    th::Routine kickUp(th::Ref<th::Camera> camera, const th::World* owner);
    th::Routine kickDown(th::Ref<th::Camera> camera, const th::World* owner);

    static void describe(th::StructBuilder<FovKick>& s);

private:
    float progressOf(const th::Camera& camera) const;  // 0..1 along the kick
};

// Bobs the camera sideways and up and down along a curve as the step cycle advances.
struct HeadBob {
    float horizontalRange = 0.33f;
    float verticalRange = 0.33f;
    float verticalToHorizontalRatio = 1;
    Curve curve{{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}};

    float cycleX = 0;  // both cycles run over [0, curve length)
    float cycleY = 0;
    float baseInterval = 1;           // recorded by setup()
    th::Vec3 originalPosition{0.0f};  // the camera's local position at setup()

    void setup(const th::Node& camera, float interval);
    // The camera's local position for this step at the given bob speed; advances both cycles by
    // speed x dt / interval (the vertical one times the ratio).
    th::Vec3 doHeadBob(float speed, float dt);

    static void describe(th::StructBuilder<HeadBob>& s);
};

// The dip of the view on landing: the offset rises to `amount` over `duration` and falls back to 0
// over the same time, one step per physics step. The controller lowers the camera by the offset.
struct LandingBob {
    float duration = 0.2f;  // seconds, each way
    float amount = 0.1f;    // world units

    float offset = 0;

    th::Routine bobCycle(const th::World* owner);

    static void describe(th::StructBuilder<LandingBob>& s);
};

}  // namespace game
