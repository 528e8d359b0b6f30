/*
 * Ties a world to its physics backend and passes the public calls on to it. The constructor
 * publishes the service and hooks two phases: Input interpolates the drawn poses, Physics runs the
 * fixed step. Queries, settings and manual steps go straight to the same backend, which holds all
 * the state.
 */
#include "platform/core/world.h"
#include "platform/physics/backend.h"
#include "platform/physics/physics.h"

namespace th {

PhysicsWorld::PhysicsWorld(World& world) : backend_(std::make_unique<physics_detail::Backend>(world)) {
    link_.provide<PhysicsWorld>(world, this);
    // The hooks hold a plain pointer to the backend, so they must be gone before it is destroyed.
    link_.onPhase(Phase::Input, [b = backend_.get()] { b->interpolateFrame(); });
    link_.onPhase(Phase::Physics, [b = backend_.get()] { b->fixedStep(); });
    // Comes last, when the service and both hooks are already in place.
    backend_->adoptLive();
}

// The link lets go of the world first (if it is still there); a world destroyed first has already let
// its components leave.
PhysicsWorld::~PhysicsWorld() {
    // Removes the hooks first, since they would otherwise point to a backend that the next line
    // frees.
    link_.release();
    backend_.reset();
}

World& PhysicsWorld::world() const { return backend_->world; }
Vec3 PhysicsWorld::gravity() const { return backend_->gravity(); }
void PhysicsWorld::setGravity(Vec3 g) { backend_->setGravity(g); }

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers,
                                                const Node* ignore) const {
    return backend_->raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
}

std::optional<RaycastHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask,
                                                   QueryTriggers triggers, const Node* ignore) const {
    return backend_->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers, ignore);
}

void PhysicsWorld::overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                                 std::uint32_t layerMask, QueryTriggers triggers) const {
    backend_->overlapSphere(center, radius, out, layerMask, triggers);
}

// Read when a collider switches, so a change affects later switches and not contacts already
// dropped.
void PhysicsWorld::setExitOnTriggerSwitch(bool on) { backend_->exitOnTriggerSwitch = on; }
bool PhysicsWorld::exitOnTriggerSwitch() const { return backend_->exitOnTriggerSwitch; }

void PhysicsWorld::syncTransforms() { backend_->syncTransforms(); }
void PhysicsWorld::step(double dt) { backend_->step(dt, 1.0); }

}  // namespace th
