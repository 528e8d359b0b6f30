#pragma once
// Colliders: the shapes physics sees. A collider takes its object's layer, follows its object's world
// pose and lossy scale, and belongs to the first Rigidbody on its object or its parents (then it is part
// of that body); without one it is static, and moving its object moves it before the next step.
//
// Scene files set the fields; they are read when the collider enters the simulation. At run time change
// them through the setters, which take effect at once.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace th {

namespace physics_detail {
struct ColliderSlot;
}

// A primitive in the collider's own space, before the object's scale.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    Vec3 size{1.0f};      // box: full extents
    float radius = 0.5f;  // sphere, capsule
    float height = 2;     // capsule: full length, caps included
    int axis = 1;         // capsule: 0 x, 1 y, 2 z
};

class Collider : public Component {
    TH_COMPONENT(Collider, Component)
public:
    bool isTrigger = false;  // a trigger reports overlaps and blocks nothing
    Vec3 center{0.0f};       // shape centre in the object's local space

    Collider();
    ~Collider() override;

    // Switches between trigger and solid; contacts of the old kind end with an exit event.
    void setTrigger(bool on);
    void setCenter(Vec3 c);
    // The body this collider is part of, or null when it is static (or a character mover).
    Rigidbody* attachedRigidbody() const;
    int layer() const;
    // In the simulation: enabled on a shown object, with a physics world.
    bool simulated() const { return backend_ != nullptr; }

    virtual ShapeDesc shapeDesc() const = 0;

protected:
    void onEnable() override;
    void onDisable() override;
    // Call after changing a shape field, so the simulation rebuilds the shape.
    void shapeChanged();

    physics_detail::Backend* backend_ = nullptr;  // set while simulated

private:
    friend class physics_detail::Backend;
    std::unique_ptr<physics_detail::ColliderSlot> slot_;
};

class BoxCollider : public Collider {
    TH_COMPONENT(BoxCollider, Collider)
public:
    Vec3 size{1.0f};
    void setSize(Vec3 s);
    ShapeDesc shapeDesc() const override;
};

class SphereCollider : public Collider {
    TH_COMPONENT(SphereCollider, Collider)
public:
    float radius = 0.5f;
    void setRadius(float r);
    ShapeDesc shapeDesc() const override;
};

class CapsuleCollider : public Collider {
    TH_COMPONENT(CapsuleCollider, Collider)
public:
    float radius = 0.5f;
    float height = 2;   // full length, caps included
    int direction = 1;  // axis: 0 x, 1 y, 2 z
    void setDimensions(float radius, float height, int direction);
    ShapeDesc shapeDesc() const override;
};

}  // namespace th
