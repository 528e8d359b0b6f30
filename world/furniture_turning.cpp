// The carry controls of the instruction panel: turning the ghost and cancelling the move.
#include "game/controller_helpers.h"
#include "game/global_values.h"
#include "game/ray_cast_sript.h"
#include "world/moveable_script.h"
#include "world/props.h"
#include "world/world_helpers.h"

namespace game {

namespace {
constexpr double kTurnInterval = 0.01;
// A held turn button turns the ghost at this steady rate, whatever the frame rate: a quarter turn
// takes a second.
constexpr float kTurnDegreesPerSecond = 90;
}  // namespace

void rayCastSript::RotateRight(bool isRotateRight) {
    // With no ghost in hand there is nothing to turn.
    if (!liveNode(GlobalValues::cloneobject)) return;
    isRotRight = isRotateRight;
    isRotating = true;
    turnedUntil = world().time().time;
    // One turn at a time: pressing the other button first never runs two turns at once.
    cancelInvoke("Rotation");
    invokeRepeating("Rotation", kTurnInterval, kTurnInterval);
}

void rayCastSript::Rotation() {
    Node* ghost = liveNode(GlobalValues::cloneobject);
    if (!ghost) {
        RotateCompleted();
        return;
    }
    // Each call turns by the time since the last one, so the calls a frame happens to hold do not
    // change the speed.
    double now = world().time().time;
    if (now <= turnedUntil) return;  // a further call in the same frame
    float elapsed = float(now - turnedUntil);
    turnedUntil = now;
    right_Rot = (isRotRight ? 1.0f : -1.0f) * kTurnDegreesPerSecond * elapsed;
    // Positive turns clockwise seen from above.
    ghost->setRotation(th::angleAxis(right_Rot, th::kUp) * ghost->rotation());
}

void rayCastSript::RotateCompleted() {
    cancelInvoke("Rotation");
    isRotating = false;
    right_Rot = 0;
}

void rayCastSript::RevertObject() {
    // With no ghost in hand there is no move to cancel.
    Node* ghost = liveNode(GlobalValues::cloneobject);
    if (!ghost) return;
    is_Casting = true;
    Node* item = liveNode(GlobalValues::originalObject);
    if (item) item->setActive(true);
    world().destroy(ghost);
    show(toolsPanel, true);
    show(instructionPanel, false);
    moveableScript::ToggleTrigger(item, true);
}

bool rayCastSript::carryingGhost() const {
    Node* ghost = liveNode(GlobalValues::cloneobject);
    return ghost && ghost->shown() && carriedGhost(ghost);
}

bool rayCastSript::carrying() const {
    if (carryingGhost()) return true;
    Node* bucket = liveNode(placingBucket);
    auto* placing = bucket ? bucket->getComponent<BucketScript>() : nullptr;
    return placing && placing->Detected && bucket->shown();
}

void rayCastSript::EndCarry() {
    RotateCompleted();
    if (Node* ghost = liveNode(GlobalValues::cloneobject)) world().destroy(ghost);
    GlobalValues::cloneobject = nullptr;
    if (Node* bucket = liveNode(placingBucket))
        if (auto* placing = bucket->getComponent<BucketScript>())
            placing->Detected = placing->justBought = false;
    placingBucket = nullptr;
    show(instructionPanel, false);
}

}  // namespace game
