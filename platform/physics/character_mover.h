#pragma once
// The capsule character mover: an upright capsule that game code moves with move(). It is blocked by
// solid colliders (sliding along walls, climbing steps up to stepOffset, standing on slopes up to
// slopeLimit), passes through triggers while raising their trigger events, and other bodies collide with
// it as with a kinematic body. It has no gravity of its own: callers add it to the displacement.
#include <memory>
#include <vector>

#include "platform/physics/collider.h"

namespace th {

namespace physics_detail {
struct MoverSlot;
}

class CharacterMover : public Collider {
    TH_COMPONENT(CharacterMover, Collider)
public:
    float radius = 0.5f;
    float height = 2;  // full length, caps included
    float stepOffset = 0.3f;
    float slopeLimit = 45;    // degrees; steeper surfaces act as walls
    float skinWidth = 0.08f;  // gap kept to every surface
    // Drawn between the last two physics steps, as an interpolated Rigidbody is, so a mover moved in
    // fixed steps glides at any frame rate. Game code reading the position in a frame's update sees
    // the drawn one; moves and steps work from where it really stands.
    bool interpolate = false;

    CharacterMover();
    ~CharacterMover() override;

    // Moves the object by displacement at once, stopped and deflected by what is in the way; raises
    // onMoverHit on this object's components for every collider touched. Without a physics world the
    // object just moves.
    CollisionFlags move(Vec3 displacement);
    CollisionFlags collisionFlags() const { return flags_; }
    bool isGrounded() const { return any(flags_ & CollisionFlags::Below); }
    // Displacement actually made by the last move, per second of the frame time it ran in.
    Vec3 velocity() const { return velocity_; }
    // Where the object really stands: its position, or while it is drawn between steps, the position
    // of the last step.
    Vec3 standingPosition() const;
    void setDimensions(float radius, float height);

    ShapeDesc shapeDesc() const override;

private:
    friend class physics_detail::Backend;
    std::unique_ptr<physics_detail::MoverSlot> moverSlot_;
    CollisionFlags flags_ = CollisionFlags::None;
    Vec3 velocity_{0.0f};
};

}  // namespace th
