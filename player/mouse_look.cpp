/*
 * Adds each frame's yaw and pitch to two stored target rotations, then moves the nodes onto them,
 * at once or by a share of the way. Init has to run before the first LookRotation, or the targets
 * start from identity and the view jumps there. Each view update ends with the cursor lock, which
 * changes nothing in touch mode.
 */
#include "player/mouse_look.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/input/input.h"
#include "player/first_person_controller.h"

namespace game {

void MouseLook::describe(th::StructBuilder<MouseLook>& s) {
    s.field("XSensitivity", &MouseLook::XSensitivity)
        .field("YSensitivity", &MouseLook::YSensitivity)
        .field("clampVerticalRotation", &MouseLook::clampVerticalRotation)
        .field("MinimumX", &MouseLook::MinimumX)
        .field("MaximumX", &MouseLook::MaximumX)
        .field("smooth", &MouseLook::smooth)
        .field("smoothTime", &MouseLook::smoothTime)
        .field("lockCursor", &MouseLook::lockCursor)
        .field("lookAxis", &MouseLook::lookAxis)
        .field("m_CharacterTargetRot", &MouseLook::m_CharacterTargetRot)
        .field("m_CameraTargetRot", &MouseLook::m_CameraTargetRot)
        .field("m_cursorIsLocked", &MouseLook::m_cursorIsLocked)
        .field("sensitivityScale", &MouseLook::sensitivityScale)
        .field("invertY", &MouseLook::invertY);
}

// Needed again after other code turns the nodes: LookRotation steers towards the stored targets
// and would undo that turn.
void MouseLook::Init(const th::Node& character, const th::Node* camera) {
    m_CharacterTargetRot = character.localRotation();
    if (camera) m_CameraTargetRot = camera->localRotation();
}

void MouseLook::LookRotation(th::Node& character, th::Node* camera, th::Input* input, float dt) {
    th::Vec2 look = lookAxis;
    if (!FirstPersonController::isMobile)
        look = input ? th::Vec2(input->axis("Mouse X"), input->axis("Mouse Y")) : th::Vec2(0.0f);
    // No dt here, as the input is already a per-frame delta: 50 pixels at 0.2 and scale 1 turn 10
    // degrees.
    float yaw = look.x * XSensitivity * sensitivityScale;
    float pitch = look.y * YSensitivity * sensitivityScale * (invertY ? -1.0f : 1.0f);
    FirstPersonController::rotations = {pitch, yaw};

    m_CharacterTargetRot = m_CharacterTargetRot * th::angleAxis(yaw, th::kUp);
    m_CameraTargetRot = m_CameraTargetRot * th::angleAxis(-pitch, th::kRight);
    // Clamping the stored target, not just the camera, keeps excess pitch from piling up and
    // having to be dragged back first.
    if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);

    if (smooth) {
        // At smoothTime 5 and dt 0.02 a tenth of the remaining way is covered; the cap at 1 stops
        // a frame longer than 0.2 s from overshooting.
        float k = std::clamp(smoothTime * dt, 0.0f, 1.0f);
        character.setLocalRotation(glm::slerp(character.localRotation(), m_CharacterTargetRot, k));
        if (camera) camera->setLocalRotation(glm::slerp(camera->localRotation(), m_CameraTargetRot, k));
    } else {
        character.setLocalRotation(m_CharacterTargetRot);
        if (camera) camera->setLocalRotation(m_CameraTargetRot);
    }
    UpdateCursorLock(input);
}

th::Quat MouseLook::ClampRotationAroundXAxis(th::Quat q) const {
    // A half turn makes w 0; a hair off it keeps the division finite and the clamp decides.
    if (std::abs(q.w) < 1e-7f) q.w = 1e-7f;
    // With w scaled to 1, x is the tangent of half the pitch. A pitch of 120 degrees gives x =
    // 1.73, is clamped to 90 and becomes x = 1; normalize then restores unit length.
    q.x /= q.w;
    q.y /= q.w;
    q.z /= q.w;
    q.w = 1;
    float angleX = glm::degrees(2.0f * std::atan(q.x));
    angleX = std::clamp(angleX, MinimumX, MaximumX);
    q.x = std::tan(glm::radians(0.5f * angleX));
    return glm::normalize(q);
}

void MouseLook::SetCursorLock(bool value, th::Input* input) {
    lockCursor = value;
    // Unlocking must free the cursor here, because UpdateCursorLock does nothing once lockCursor
    // is false. Locking waits for the next update.
    if (!lockCursor && input) {
        input->setCursorLocked(false);
        input->setCursorVisible(true);
    }
}

void MouseLook::UpdateCursorLock(th::Input* input) {
    // The lock only means something with a mouse: on touch devices (isMobile) the cursor is left alone,
    // so the desktop build, which plays like the phone, keeps a free cursor for the touch area and menus.
    if (lockCursor && input && !FirstPersonController::isMobile) InternalLockUpdate(*input);
}

void MouseLook::InternalLockUpdate(th::Input& input) {
    if (input.keyReleased("Escape"))
        m_cursorIsLocked = false;
    else if (input.mouseReleased(th::MouseButton::Left))
        m_cursorIsLocked = true;
    if (input.cursorLocked() != m_cursorIsLocked) input.setCursorLocked(m_cursorIsLocked);
    if (input.cursorVisible() == m_cursorIsLocked) input.setCursorVisible(!m_cursorIsLocked);
}

}  // namespace game
