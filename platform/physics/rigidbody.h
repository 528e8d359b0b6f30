#pragma once
// A rigid body: the colliders on its object and its children (down to the next Rigidbody) form its
// shape. Each physics step writes the body's pose to its object; writing the object's pose from game
// code moves (teleports) the body instead. Fields are read when the body enters the simulation; at run
// time change them through the setters.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace th {

namespace physics_detail {
struct BodySlot;
}

class Rigidbody : public Component {
    TH_COMPONENT(Rigidbody, Component)
public:
    // Bits of `constraints`.
    enum Constraint : int {
        FreezeNone = 0,
        FreezePositionX = 2,
        FreezePositionY = 4,
        FreezePositionZ = 8,
        FreezeRotationX = 16,
        FreezeRotationY = 32,
        FreezeRotationZ = 64,
        FreezePosition = 14,
        FreezeRotation = 112,
        FreezeAll = 126,
    };
    enum Detection : int { Discrete = 0, Continuous = 1 };
    enum Smoothing : int { InterpolateNone = 0, Interpolate = 1 };

    float mass = 1;
    float drag = 0;  // each step v *= 1 / (1 + drag * dt)
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // moved only by its object's pose; pushes others, is not pushed
    int constraints = FreezeNone;
    int collisionDetection = Discrete;    // Continuous sweeps fast bodies so they do not tunnel
    int interpolation = InterpolateNone;  // Interpolate: the object is drawn between the last two steps

    Rigidbody();
    ~Rigidbody() override;

    void setMass(float m);
    void setDrag(float d);
    void setAngularDrag(float d);
    void setUseGravity(bool on);
    void setKinematic(bool on);
    void setConstraints(int bits);
    void setCollisionDetection(int mode);
    void setInterpolation(int mode);

    // Velocities in world space; frozen axes read and stay 0.
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(Vec3 w);
    // A force (newtons) applied through the next step.
    void addForce(Vec3 force);
    void addImpulse(Vec3 impulse);
    void addImpulseAtPoint(Vec3 impulse, Vec3 worldPoint);

    bool isSleeping() const;
    void wakeUp();
    // The simulated pose (the object may be drawn interpolated behind it).
    Vec3 position() const;
    Quat rotation() const;
    bool simulated() const { return backend_ != nullptr; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class physics_detail::Backend;
    void changed();  // parameters to re-apply
    physics_detail::Backend* backend_ = nullptr;
    std::unique_ptr<physics_detail::BodySlot> slot_;
    Vec3 velocity_{0.0f};  // kept while not simulated
    Vec3 angularVelocity_{0.0f};
};

}  // namespace th
