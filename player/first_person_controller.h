#pragma once
// The first-person controller on the player object: walks the player's capsule mover with gravity and
// stick-to-ground, follows slopes, plays footsteps and the landing sound, bobs the camera and kicks the
// field of view on run/walk switches. Movement input comes from `horizontal` / `vertical`, the look
// input from `m_MouseLook.lookAxis` (both written each frame by joystickMovement). The game controller
// switches the whole component off while a house loads; then neither movement nor look runs.
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/resource.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "player/camera_bobs.h"
#include "player/mouse_look.h"

namespace th {
class AudioSource;
class Camera;
class CharacterMover;
}  // namespace th

namespace game {

class FirstPersonController : public th::Component {
    TH_COMPONENT(FirstPersonController, th::Component)
public:
    bool m_IsWalking = true;  // false while Left Shift is held (never on touch devices)
    float m_WalkSpeed = 2.5f;
    float m_RunSpeed = 5;
    float m_RunstepLenghten = 0.7f;
    float m_StickToGroundForce = 10;
    float m_GravityMultiplier = 2;
    MouseLook m_MouseLook;
    bool m_UseFovKick = true;
    FovKick m_FovKick;
    bool m_UseHeadBob = true;
    HeadBob m_HeadBob;
    LandingBob m_JumpBob;
    float m_StepInterval = 5;
    // Footstep clips; slot 0 always holds the clip played last, so two steps never share a clip. With
    // a single clip that one plays every step; with none, steps are silent.
    std::vector<th::ResourceRef<th::AudioClip>> m_FootstepSounds;
    th::ResourceRef<th::AudioClip> m_LandSound;

    // Set by joystickMovement when it starts: the look input is the touch field's drag.
    static inline bool isMobile = false;
    // The look rotation applied by the last view update: x = pitch change, y = yaw change, degrees.
    // Read by the carried furniture ghost and bucket.
    static inline th::Vec2 rotations{0.0f};

    float horizontal = 0;  // sideways input in [-1, 1]
    float vertical = 0;    // forward input in [-1, 1]

    // The player's head bob setting; off keeps the camera still whatever m_UseHeadBob says.
    bool headBobSetting = true;

    th::Ref<th::Camera> m_Camera;
    th::Vec2 m_Input{0.0f};
    th::Vec3 m_MoveDir{0.0f};
    th::Ref<th::CharacterMover> m_CharacterController;
    th::CollisionFlags m_CollisionFlags = th::CollisionFlags::None;
    // Starts true, so a player who begins on the floor does not "land" when the scene opens.
    bool m_PreviouslyGrounded = true;
    th::Vec3 m_OriginalCameraPosition{0.0f};
    float m_StepCycle = 0;
    float m_NextStep = 0;
    th::Ref<th::AudioSource> m_AudioSource;

    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onMoverHit(const th::MoverHit& hit) override;

    void RotateView();
    void GetInput(float& speed);
    void ProgressStepCycle(float speed);
    void UpdateCameraPosition(float speed);
    void PlayFootStepAudio();
    void PlayLandingSound();

    // Head bob on or off as the player's setting; switching it off puts the camera back at rest.
    void setHeadBobSetting(bool on);

    th::Node* cameraNode() const;

private:
    bool moving() const;  // the mover made a real displacement in its last move
};

}  // namespace game
