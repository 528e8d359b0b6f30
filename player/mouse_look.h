#pragma once
// The view rotation of the first-person controller: yaw turns the player object about the vertical
// axis, pitch turns the camera about its horizontal axis, with an optional pitch clamp and smoothing.
// A plain object owned (and serialised) by FirstPersonController.
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace th {
class Input;
class Node;
}  // namespace th

namespace game {

struct MouseLook {
    float XSensitivity = 0.2f;  // yaw degrees per unit of horizontal look input (per pixel on touch)
    float YSensitivity = 0.2f;  // pitch degrees per unit of vertical look input
    bool clampVerticalRotation = true;
    float MinimumX = -90;
    float MaximumX = 90;
    bool smooth = false;
    float smoothTime = 5;  // share of the way per second while smoothing
    bool lockCursor = true;
    th::Vec2 lookAxis{0.0f};  // this frame's look input on touch devices: the touch field's drag in pixels

    th::Quat m_CharacterTargetRot{1, 0, 0, 0};
    th::Quat m_CameraTargetRot{1, 0, 0, 0};
    bool m_cursorIsLocked = true;

    // The player's own settings (look sensitivity and invert Y), on top of the scene's sensitivities.
    float sensitivityScale = 1;
    bool invertY = false;

    // Takes the current local rotations as the two targets. camera may be null (no pitch then).
    void Init(const th::Node& character, const th::Node* camera);
    // One view update: the look input of this frame (lookAxis while FirstPersonController::isMobile,
    // else the "Mouse X" / "Mouse Y" axes) turns the targets, then the transforms follow them.
    void LookRotation(th::Node& character, th::Node* camera, th::Input* input, float dt);
    // q with its rotation about x clamped to [MinimumX, MaximumX] degrees.
    th::Quat ClampRotationAroundXAxis(th::Quat q) const;
    void SetCursorLock(bool value, th::Input* input);
    void UpdateCursorLock(th::Input* input);

    static void describe(th::StructBuilder<MouseLook>& s);

private:
    void InternalLockUpdate(th::Input& input);
};

}  // namespace game
