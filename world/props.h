#pragma once
// Small world props: the plaster bucket the player places, spinning objects and blinking eyes.
#include "platform/core/world.h"

namespace game {

class rayCastSript;

// On a plaster bucket (tag "Bucket", with a rigid body). Once a bucket just bought lands on a floor
// (tag "Floor") the player steers it by dragging the view until the next tap; meanwhile the view ray and the
// tools are off.
class BucketScript : public th::Component {
    TH_COMPONENT(BucketScript, th::Component)
public:
    static constexpr float kSteerSpeed = 2.5f;  // units per second along each axis at full drag

    th::Ref<th::Node> camTransform;
    th::Ref<rayCastSript> rayCaster;
    bool Detected = false;  // being placed: set on landing, cleared by the placing tap
    // Set by the purchase on a bucket just bought: only its first landing on a floor starts placing, so
    // a placed bucket pushed over into the next room's floor (or a house's own bucket) is not.
    bool justBought = false;

    // One steering step: the bucket's velocity follows the look rotation, flat on the floor.
    void Move();

    void start() override;
    void onEnable() override;
    void update() override;
    void onCollisionEnter(const th::Collision& c) override;
};

// Spins its object about the vertical axis at 100 degrees per second, keeping the other angles.
class Rotate : public th::Component {
    TH_COMPONENT(Rotate, th::Component)
public:
    static constexpr float kDegreesPerSecond = 100;

    th::Vec3 angle{0.0f};  // the object's Euler angles, taken at start and then advanced

    void start() override;
    void update() override;
};

// On a character's eyes: child 0 open eyes, child 1 shut eyes. Blinks for 0.1 s every 3 to 5 s (one
// interval drawn at start, kept throughout), the first time 3 s after start. Once disabled it never
// blinks again.
class EyeBlinking : public th::Component {
    TH_COMPONENT(EyeBlinking, th::Component)
public:
    static constexpr double kFirstBlink = 3;
    static constexpr float kMinInterval = 3, kMaxInterval = 5;
    static constexpr double kShutTime = 0.1;

    bool canBlink = true;

    void Blinking();
    th::Routine Eye_Blinking();

    void start() override;
    void onDisable() override;

private:
    void setShut(bool shut);
};

}  // namespace game
