#pragma once
// Physics: colliders, rigid bodies, triggers, contact events, ray and sphere casts with layer masks and
// the capsule character mover, over Bullet. Bullet itself stays inside this module.
//
//   th::PhysicsWorld physics(world);   // registers itself as the world's service and its frame hooks
//   if (auto hit = physics.raycast(eye, forward, 5.0f, th::Layers::mask({"Objects"}))) use(hit->node);
//
// Components: Collider (BoxCollider, SphereCollider, CapsuleCollider) in collider.h, Rigidbody in
// rigidbody.h, CharacterMover in character_mover.h. Everything runs on the main thread.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace th {

class World;
class Node;
class Collider;
class Rigidbody;
class CharacterMover;

namespace physics_detail {
class Backend;
}

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
// Every layer but "Ignore Raycast" (layer 2): what a cast sees unless told otherwise.
inline constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << 2);

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};     // unit, from the other collider towards this one
    float separation = 0;  // negative while the two overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision event tells one side about the other. Valid only during the call.
struct Collision {
    Collider* collider = nullptr;        // the other collider
    Node* node = nullptr;                // its object
    Rigidbody* rigidbody = nullptr;      // its body, null when it is static or a mover
    std::vector<ContactPoint> contacts;  // empty on exit
    Vec3 relativeVelocity{0.0f};         // the other's velocity minus this one's
};

// Where a character mover touched a collider during CharacterMover::move. Valid only during the call.
struct MoverHit {
    Collider* collider = nullptr;
    Node* node = nullptr;       // the collider's object
    Rigidbody* body = nullptr;  // the collider's body, or null
    Vec3 point{0.0f};
    Vec3 normal{0.0f};         // unit, from the surface towards the mover
    Vec3 moveDirection{0.0f};  // unit direction of the requested displacement
    float moveLength = 0;      // distance travelled in that part of the move before the touch
    CharacterMover* mover = nullptr;
};

// Result of CharacterMover::move: where the capsule was stopped.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(int(a) | int(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(int(a) & int(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool any(CollisionFlags f) { return f != CollisionFlags::None; }

struct RaycastHit {
    Collider* collider = nullptr;
    Node* node = nullptr;            // the object that owns the collider hit
    Rigidbody* rigidbody = nullptr;  // the collider's body, or null
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0;  // along the cast from its origin
};

// The physics service of one world. Each fixed step (Phase::Physics) it moves static and kinematic
// colliders whose objects moved, steps the simulation by fixedDeltaTime, writes body poses back to their
// objects and then raises the step's trigger and collision events. Construct it after the world and
// destroy it before or after; either order is safe.
class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    World& world() const;

    Vec3 gravity() const;
    void setGravity(Vec3 g);  // default (0, -9.81, 0)

    // Nearest collider along the ray within maxDistance, on a layer of layerMask. Disabled colliders,
    // hidden objects, colliders of `ignore` and colliders the ray starts inside are not hit.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      std::uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide,
                                      const Node* ignore = nullptr) const;
    // Like raycast for a sphere swept along direction; colliders the sphere overlaps at its start are
    // not hit (so a cast from inside the caster's own capsule ignores it).
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction,
                                         float maxDistance = std::numeric_limits<float>::infinity(),
                                         std::uint32_t layerMask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide,
                                         const Node* ignore = nullptr) const;
    // Colliders overlapping the sphere, each once, into out (cleared first).
    void overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                       std::uint32_t layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Collide) const;

    // Whether switching a collider between trigger and solid ends its contacts of the old kind with exit
    // events at the next step (default), or forgets them without a word.
    void setExitOnTriggerSwitch(bool on);
    bool exitOnTriggerSwitch() const;

    // Queries see object moves made since the last step only after this (each step does it anyway).
    void syncTransforms();
    // One simulation step of dt seconds with its events; the fixed-step hook calls this. Bodies drawn
    // with interpolation are written at their new pose.
    void step(double dt);

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterMover;
    physics_detail::Backend& backend() const { return *backend_; }

    std::unique_ptr<physics_detail::Backend> backend_;
    ServiceLink link_;  // the world's PhysicsWorld service and its steps
};

// Registers every physics component type for scene files.
void registerPhysicsTypes();

}  // namespace th
