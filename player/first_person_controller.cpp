/*
 * Drives the player in two rhythms. Each frame update() turns the view and watches for landings
 * and falls; each physics step fixedUpdate() reads the input, moves the capsule, then advances the
 * footsteps and places the camera. The two share m_MoveDir, whose y carries the vertical speed,
 * and the landing offset, which a routine started in update() changes and the physics step
 * applies. start() must run first to find the mover, camera and audio source; without a mover the
 * player can still look around but does not walk.
 */
#include "player/first_person_controller.h"

#include <utility>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/store/store.h"
#include "player/player_settings.h"

namespace game {

namespace {
// Below this speed (units per second) the mover counts as standing, so a hair of motion (the capsule
// nudged out of an overlap, resting on an edge) never starts the head bob or the footsteps.
constexpr float kStillSpeed = 1e-3f;

// Returns zero for a vector too short to have a usable direction, so no input does not become a
// division by zero.
th::Vec3 normalizedOrZero(th::Vec3 v) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : th::Vec3(0.0f);
}
}  // namespace

TH_DEFINE_TYPE(FirstPersonController) {
    using F = FirstPersonController;
    t.field("m_IsWalking", &F::m_IsWalking)
        .field("m_WalkSpeed", &F::m_WalkSpeed)
        .field("m_RunSpeed", &F::m_RunSpeed)
        .field("m_RunstepLenghten", &F::m_RunstepLenghten)
        .field("m_StickToGroundForce", &F::m_StickToGroundForce)
        .field("m_GravityMultiplier", &F::m_GravityMultiplier)
        .field("m_MouseLook", &F::m_MouseLook)
        .field("m_UseFovKick", &F::m_UseFovKick)
        .field("m_FovKick", &F::m_FovKick)
        .field("m_UseHeadBob", &F::m_UseHeadBob)
        .field("m_HeadBob", &F::m_HeadBob)
        .field("m_JumpBob", &F::m_JumpBob)
        .field("m_StepInterval", &F::m_StepInterval)
        .field("m_FootstepSounds", &F::m_FootstepSounds)
        .field("m_LandSound", &F::m_LandSound)
        .staticField("isMobile", &F::isMobile)
        .staticField("rotations", &F::rotations)
        .field("horizontal", &F::horizontal)
        .field("vertical", &F::vertical)
        .field("headBobSetting", &F::headBobSetting)
        .field("m_Camera", &F::m_Camera)
        .field("m_Input", &F::m_Input)
        .field("m_MoveDir", &F::m_MoveDir)
        .field("m_CharacterController", &F::m_CharacterController)
        .field("m_CollisionFlags", &F::m_CollisionFlags)
        .field("m_PreviouslyGrounded", &F::m_PreviouslyGrounded)
        .field("m_OriginalCameraPosition", &F::m_OriginalCameraPosition)
        .field("m_StepCycle", &F::m_StepCycle)
        .field("m_NextStep", &F::m_NextStep)
        .field("m_AudioSource", &F::m_AudioSource);
    t.method("RotateView", &F::RotateView)
        .method("PlayFootStepAudio", &F::PlayFootStepAudio)
        .method("PlayLandingSound", &F::PlayLandingSound)
        .method("setHeadBobSetting", &F::setHeadBobSetting);
}

th::Node* FirstPersonController::cameraNode() const { return m_Camera ? m_Camera->node() : nullptr; }

void FirstPersonController::start() {
    th::Node& me = *node();
    m_CharacterController = me.getComponent<th::CharacterMover>();
    m_AudioSource = me.getComponent<th::AudioSource>();
    // The main camera is mounted in the player's head; a camera of the player's own is preferred
    // should the scene hold others.
    th::Camera* camera = me.getComponentInChildren<th::Camera>(true);
    m_Camera = camera ? camera : th::Camera::findMain(world());
    if (!m_CharacterController)
        th::Log::error("FirstPersonController on " + me.path() + ": no CharacterMover on the player");
    if (!m_Camera) th::Log::error("FirstPersonController on " + me.path() + ": no camera to look through");

    th::Node* cam = cameraNode();
    // The rest pose is recorded before any bob moves the camera; later steps and
    // setHeadBobSetting() return to it.
    if (cam) m_OriginalCameraPosition = cam->localPosition();
    if (m_Camera) m_FovKick.setup(*m_Camera);
    if (cam) m_HeadBob.setup(*cam, m_StepInterval);
    m_StepCycle = 0;
    m_NextStep = 0;
    m_MouseLook.Init(me, cam);

    // Settings go last, when the references and rest values above are in place. Without a store
    // the component keeps the values it has.
    if (auto* store = world().service<th::Store>()) applyPlayerSettings(*this, readPlayerSettings(*store));
}

void FirstPersonController::update() {
    RotateView();
    th::CharacterMover* mover = m_CharacterController.get();
    if (!mover) return;
    bool grounded = mover->isGrounded();
    // Landing and leaving the ground are found by comparing with the previous frame's state, so
    // each is handled once per change.
    if (!m_PreviouslyGrounded && grounded) {
        startRoutine(m_JumpBob.bobCycle(&world()));
        PlayLandingSound();
        m_MoveDir.y = 0;
    }
    // Grounded steps hold m_MoveDir.y at minus m_StickToGroundForce. Kept on leaving a ledge, that
    // would start the fall at 10 units per second with the default.
    if (!grounded && m_PreviouslyGrounded) m_MoveDir.y = 0;  // a fall starts from rest
    m_PreviouslyGrounded = grounded;
}

void FirstPersonController::fixedUpdate() {
    th::CharacterMover* mover = m_CharacterController.get();
    if (!mover) return;
    th::Node& me = *node();
    const float dt = float(world().time().fixedDeltaTime);

    float speed = 0;
    // Comes first because it refreshes m_Input and m_IsWalking, which the rest of the step uses.
    GetInput(speed);

    th::Vec3 desired = me.forward() * m_Input.y + me.right() * m_Input.x;
    auto* physics = world().service<th::PhysicsWorld>();
    if (physics) {
        auto ground = physics->sphereCast(me.position(), mover->radius, -th::kUp, mover->height / 2,
                                          th::kAllLayers, th::QueryTriggers::Ignore, &me);
        // Removes the part of the direction that points into or out of the ground, leaving it
        // along the slope. For a normal of (0, 0.8, 0.6), a wish of (0, 0, 1) becomes (0, -0.48,
        // 0.64), and (0, -0.6, 0.8) once normalised; at speed 2.5 that gives a z speed of 2.
        if (ground) desired -= ground->normal * glm::dot(desired, ground->normal);
    }
    // Only the direction of the input survives this: on level ground an input of 0.5 walks as fast
    // as an input of 1.
    desired = normalizedOrZero(desired);

    m_MoveDir.x = desired.x * speed;
    m_MoveDir.z = desired.z * speed;
    // On the ground a constant downward speed keeps the capsule pressed to slopes and steps. In
    // the air gravity builds up instead: at -9.81, a multiplier of 2 and a 0.02 s step, y drops by
    // about 0.39 per step.
    if (mover->isGrounded()) {
        m_MoveDir.y = -m_StickToGroundForce;
    } else {
        th::Vec3 gravity = physics ? physics->gravity() : th::Vec3(0, -9.81f, 0);
        m_MoveDir += gravity * m_GravityMultiplier * dt;
    }
    // The move precedes the footsteps and the bob because both read the mover's velocity.
    m_CollisionFlags = mover->move(m_MoveDir * dt);

    ProgressStepCycle(speed);
    UpdateCameraPosition(speed);
    m_MouseLook.UpdateCursorLock(world().service<th::Input>());
}

void FirstPersonController::RotateView() {
    m_MouseLook.LookRotation(*node(), cameraNode(), world().service<th::Input>(),
                             float(world().time().deltaTime));
}

void FirstPersonController::GetInput(float& speed) {
    auto* input = world().service<th::Input>();
    bool wasWalking = m_IsWalking;
    // Without an input service the player walks.
    m_IsWalking = !(input && input->keyHeld("LeftShift"));
    speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
    m_Input = {horizontal, vertical};
    // Caps diagonals without lengthening small inputs: (1, 1) becomes about (0.71, 0.71), while
    // (0.3, 0) stays.
    if (glm::dot(m_Input, m_Input) > 1) m_Input = glm::normalize(m_Input);

    // Kicks start only on a switch between walking and running made in motion. Stopping the
    // routines first keeps two kicks from writing the field of view in turn; the new one picks up
    // from the current view.
    if (m_IsWalking != wasWalking && m_UseFovKick && moving()) {
        stopAllRoutines();
        // The interrupted landing dip would otherwise leave the view lowered until the next landing.
        m_JumpBob.offset = 0;
        startRoutine(m_IsWalking ? m_FovKick.kickDown(m_Camera, &world())
                                 : m_FovKick.kickUp(m_Camera, &world()));
    }
}

bool FirstPersonController::moving() const {
    const th::CharacterMover* mover = m_CharacterController.get();
    if (!mover) return false;
    th::Vec3 v = mover->velocity();
    return glm::dot(v, v) > kStillSpeed * kStillSpeed;
}

void FirstPersonController::ProgressStepCycle(float speed) {
    const th::CharacterMover* mover = m_CharacterController.get();
    if (!mover) return;
    if (moving() && (m_Input.x != 0 || m_Input.y != 0)) {
        float k = m_IsWalking ? 1.0f : m_RunstepLenghten;
        m_StepCycle += (glm::length(mover->velocity()) + speed * k) * float(world().time().fixedDeltaTime);
    }
    if (!(m_StepCycle > m_NextStep)) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
    const th::CharacterMover* mover = m_CharacterController.get();
    th::AudioSource* source = m_AudioSource.get();
    if (!mover || !mover->isGrounded() || !source || m_FootstepSounds.empty()) return;
    std::size_t n = 0;
    // Slot 0 is left out of the draw, and the swap below moves the played clip into it. From A, B,
    // C, drawing slot 2 plays C and leaves C, B, A.
    if (m_FootstepSounds.size() >= 2)
        n = std::size_t(th::Random::effectRange(1, int(m_FootstepSounds.size())));
    source->clip = m_FootstepSounds[n];
    source->playOneShot(source->clip);
    std::swap(m_FootstepSounds[n], m_FootstepSounds[0]);
}

void FirstPersonController::PlayLandingSound() {
    if (th::AudioSource* source = m_AudioSource.get()) {
        source->clip = m_LandSound;
        source->play();
    }
    // Holds the next footstep back by half a unit of the cycle, so it does not sound on top of the
    // landing. This applies even without an audio source.
    m_NextStep = m_StepCycle + 0.5f;
}

// Applies the bob and the landing dip together. With the bob switched off it returns early, so the
// dip is not shown either.
void FirstPersonController::UpdateCameraPosition(float speed) {
    th::Node* cam = cameraNode();
    const th::CharacterMover* mover = m_CharacterController.get();
    if (!m_UseHeadBob || !headBobSetting || !cam || !mover) return;
    th::Vec3 p;
    if (moving() && mover->isGrounded()) {
        float k = m_IsWalking ? 1.0f : m_RunstepLenghten;
        // Uses the same speed sum as ProgressStepCycle(), and the interval recorded in start(), so
        // the bob keeps pace with the footsteps.
        p = m_HeadBob.doHeadBob(glm::length(mover->velocity()) + speed * k,
                                float(world().time().fixedDeltaTime));
        p.y -= m_JumpBob.offset;
    } else {
        // Standing or airborne, the camera keeps the x and z it has; only the height returns to
        // rest, less any dip.
        p = cam->localPosition();
        p.y = m_OriginalCameraPosition.y - m_JumpBob.offset;
    }
    cam->setLocalPosition(p);
}

void FirstPersonController::setHeadBobSetting(bool on) {
    if (headBobSetting == on) return;
    headBobSetting = on;
    // UpdateCameraPosition() no longer touches the camera once the setting is off, so the rest
    // pose must be restored here.
    if (!on)
        if (th::Node* cam = cameraNode()) cam->setLocalPosition(m_OriginalCameraPosition);
}

void FirstPersonController::onMoverHit(const th::MoverHit& hit) {
    const th::CharacterMover* mover = m_CharacterController.get();
    th::Rigidbody* body = hit.body;
    if (!mover || hit.mover != mover || !body || body->isKinematic) return;
    // Contacts made while only standing on the ground push nothing.
    if (mover->collisionFlags() == th::CollisionFlags::Below) return;
    // The push is a twentieth of the mover's velocity, applied where it touched: at 2.5 units per
    // second the impulse is 0.125, whatever the body's mass.
    body->addImpulseAtPoint(mover->velocity() * 0.05f, hit.point);
}

}  // namespace game
