// The carry controls of the instruction panel: turning the ghost and cancelling the move.
#include "game/controller_helpers.h"
#include "game/global_values.h"
#include "game/ray_cast_sript.h"
#include "world/moveable_script.h"
#include "world/world_helpers.h"

namespace game {

namespace {
constexpr double kTurnInterval = 0.01;
constexpr float kTurnFactor = 4;  // degrees per call per second of frame time
}  // namespace

void rayCastSript::RotateRight(bool isRotateRight) {
    // With no ghost in hand there is nothing to turn.
    if (!liveNode(GlobalValues::cloneobject)) return;
    isRotRight = isRotateRight;
    isRotating = true;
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
    float dt = float(world().time().deltaTime);
    right_Rot = isRotRight ? dt * kTurnFactor : -dt * kTurnFactor;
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

}  // namespace game
