/*
 * Connects the collider, mover and body components to the simulation backend. Enabling a component
 * looks up the PhysicsWorld service and registers with its backend, which is held in backend_
 * while the component is simulated; disabling or destroying it unregisters it. Setters store the
 * new value in the component's field first and then notify the backend, so the field must be
 * current before the call. Body getters and forces go through a flush, so they act on the built
 * Bullet body, and without a backend the components fall back on their own fields and the node.
 */
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"

namespace th {

using physics_detail::Backend;
using physics_detail::toBt;
using physics_detail::toQuat;
using physics_detail::toVec;

// ---- Collider ----

TH_DEFINE_TYPE(Collider) { t.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center); }

Collider::Collider() = default;

// The derived part is already destroyed here, so a dynamic_cast to CharacterMover would give null.
// Movers therefore unregister in their own destructor, and this one handles only colliders that
// hold a ColliderSlot.
Collider::~Collider() {
    if (backend_ && slot_) backend_->removeCollider(*this);
}

void Collider::onEnable() {
    // A repeated enable must not register the collider twice.
    if (backend_) return;
    if (auto* pw = world().service<PhysicsWorld>()) {
        if (auto* m = dynamic_cast<CharacterMover*>(this))
            pw->backend().addMover(*m);
        else
            pw->backend().addCollider(*this);
    }
}

void Collider::onDisable() {
    if (!backend_) return;
    if (auto* m = dynamic_cast<CharacterMover*>(this))
        backend_->removeMover(*m);
    else
        backend_->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (!backend_) return;
    if (auto* m = dynamic_cast<CharacterMover*>(this))
        backend_->moverChanged(*m);
    else
        backend_->colliderChanged(*this);
}

void Collider::setTrigger(bool on) {
    if (isTrigger == on) return;
    isTrigger = on;
    // Equal values returned above, so the previous kind is exactly !on: switching to trigger
    // passes wasTrigger = false.
    if (backend_ && slot_) backend_->triggerSwitched(*this, !on);
}

void Collider::setCenter(Vec3 c) {
    center = c;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (dynamic_cast<const CharacterMover*>(this)) return nullptr;
    if (backend_) {
        // A collider registered or changed since the last flush may still be waiting to be built,
        // so its body is asked for only afterwards.
        backend_->flush();
        return Backend::bodyOf(*this);
    }
    // Searches from the collider's own node upwards, so the nearest live body wins. A disabled one
    // is passed over: with a disabled body on the object and an enabled one on its parent, the
    // parent's is returned.
    for (const Node* n = node(); n; n = n->parent())
        for (auto& c : n->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

int Collider::layer() const { return node() ? node()->layer() : 0; }

// ---- shapes ----

TH_DEFINE_TYPE(BoxCollider) { t.field("size", &BoxCollider::size); }

void BoxCollider::setSize(Vec3 s) {
    size = s;
    shapeChanged();
}

ShapeDesc BoxCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.size = size;
    return d;
}

TH_DEFINE_TYPE(SphereCollider) { t.field("radius", &SphereCollider::radius); }

void SphereCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}

ShapeDesc SphereCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.radius = radius;
    return d;
}

TH_DEFINE_TYPE(CapsuleCollider) {
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

// All three fields are stored before the single notification, so no rebuild sees a half-changed
// capsule.
void CapsuleCollider::setDimensions(float r, float h, int dir) {
    radius = r;
    height = h;
    direction = dir;
    shapeChanged();
}

ShapeDesc CapsuleCollider::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = direction;
    return d;
}

// ---- CharacterMover ----

TH_DEFINE_TYPE(CharacterMover) {
    t.field("radius", &CharacterMover::radius)
        .field("height", &CharacterMover::height)
        .field("stepOffset", &CharacterMover::stepOffset)
        .field("slopeLimit", &CharacterMover::slopeLimit)
        .field("skinWidth", &CharacterMover::skinWidth)
        .field("interpolate", &CharacterMover::interpolate);
}

CharacterMover::CharacterMover() = default;

// Must unregister here, while moverSlot_ and the mover's own fields still exist.
CharacterMover::~CharacterMover() {
    if (backend_) backend_->removeMover(*this);
}

CollisionFlags CharacterMover::move(Vec3 displacement) {
    if (backend_) return backend_->move(*this, displacement);
    // With no simulation nothing can block the move, so the whole displacement is made and the
    // flags are cleared, which leaves isGrounded() false.
    node()->setPosition(node()->position() + displacement);
    double dt = world().time().deltaTime;
    // A move of 0.1 in a 0.02 second frame gives 5 per second; a zero frame time gives zero
    // instead of a division by zero.
    velocity_ = dt > 0 ? displacement / float(dt) : Vec3(0.0f);
    flags_ = CollisionFlags::None;
    return flags_;
}

Vec3 CharacterMover::standingPosition() const {
    // While drawn is set the node holds an in-between position: drawn at x = 1.5 between steps at
    // 1 and 2, this returns 2.
    return moverSlot_ && moverSlot_->drawn ? moverSlot_->currPos : node()->position();
}

void CharacterMover::setDimensions(float r, float h) {
    radius = r;
    height = h;
    shapeChanged();
}

ShapeDesc CharacterMover::shapeDesc() const {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.radius = radius;
    d.height = height;
    d.axis = 1;
    return d;
}

// ---- Rigidbody ----

TH_DEFINE_TYPE(Rigidbody) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("collisionDetection", &Rigidbody::collisionDetection)
        .field("interpolation", &Rigidbody::interpolation);
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (backend_) backend_->removeBody(*this);
}

void Rigidbody::onEnable() {
    if (backend_) return;
    if (auto* pw = world().service<PhysicsWorld>()) pw->backend().addBody(*this);
}

void Rigidbody::onDisable() {
    if (backend_) backend_->removeBody(*this);
}

void Rigidbody::changed() {
    if (backend_) backend_->applyBodyParams(*this);
}

void Rigidbody::setMass(float m) {
    mass = m;
    changed();
}
void Rigidbody::setDrag(float d) {
    drag = d;
    changed();
}
void Rigidbody::setAngularDrag(float d) {
    angularDrag = d;
    changed();
}
void Rigidbody::setUseGravity(bool on) {
    useGravity = on;
    changed();
}
void Rigidbody::setConstraints(int bits) {
    constraints = bits;
    changed();
}
void Rigidbody::setCollisionDetection(int mode) {
    collisionDetection = mode;
    changed();
}
void Rigidbody::setInterpolation(int mode) {
    interpolation = mode;
    changed();
}
void Rigidbody::setKinematic(bool on) {
    // Switching needs a new Bullet body, unlike the setters that go through changed(), so an
    // unchanged value returns early.
    if (isKinematic == on) return;
    isKinematic = on;
    if (backend_) backend_->bodyRebuild(*this);
}

namespace {
// Returns null when the body is not simulated or not built, so callers must test the result. The
// slot pointer is taken before the flush but rb is read after it, so a body built by the flush is
// the one returned.
btRigidBody* simBody(Backend* be, const physics_detail::BodySlot* slot) {
    if (!be) return nullptr;
    be->flush();
    return slot ? slot->rb.get() : nullptr;
}
// Relies on the X, Y and Z freeze flags being consecutive bits. With only the Y bit set, (1, 2, 3)
// becomes (1, 0, 3).
Vec3 maskFrozen(Vec3 v, int constraints) {
    for (int i = 0; i < 3; ++i)
        if (constraints & (Rigidbody::FreezePositionX << i)) v[i] = 0;
    return v;
}
}  // namespace

Vec3 Rigidbody::velocity() const {
    btRigidBody* rb = simBody(backend_, slot_.get());
    return rb ? toVec(rb->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    v = maskFrozen(v, constraints);
    velocity_ = v;
    btRigidBody* rb = simBody(backend_, slot_.get());
    if (!rb || isKinematic) return;
    rb->setLinearVelocity(toBt(v));
    // A sleeping body is not moved by Bullet, so a new velocity has to wake it; setting zero lets
    // a sleeper rest.
    if (v != Vec3(0.0f)) rb->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* rb = simBody(backend_, slot_.get());
    return rb ? toVec(rb->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    angularVelocity_ = w;
    btRigidBody* rb = simBody(backend_, slot_.get());
    if (!rb || isKinematic) return;
    // The product is per axis, so a factor of (0, 1, 0) turns (1, 2, 3) into (0, 2, 0).
    rb->setAngularVelocity(toBt(w) * rb->getAngularFactor());
    if (w != Vec3(0.0f)) rb->activate(true);
}

void Rigidbody::addForce(Vec3 force) {
    btRigidBody* rb = simBody(backend_, slot_.get());
    if (!rb || isKinematic) return;
    // Bullet sums forces until they are cleared, so several calls before a step add up.
    rb->applyCentralForce(toBt(force));
    rb->activate(true);
}

void Rigidbody::addImpulse(Vec3 impulse) {
    btRigidBody* rb = simBody(backend_, slot_.get());
    if (!rb || isKinematic) return;
    // Changes the velocity at once by impulse over mass: 10 on a free body of mass 2 adds 5.
    rb->applyCentralImpulse(toBt(impulse));
    rb->activate(true);
}

void Rigidbody::addImpulseAtPoint(Vec3 impulse, Vec3 worldPoint) {
    btRigidBody* rb = simBody(backend_, slot_.get());
    if (!rb || isKinematic) return;
    // Bullet expects the point relative to the centre of mass; an impulse through the centre has
    // zero offset and adds no spin.
    rb->applyImpulse(toBt(impulse), toBt(worldPoint) - rb->getCenterOfMassPosition());
    rb->activate(true);
}

bool Rigidbody::isSleeping() const {
    btRigidBody* rb = simBody(backend_, slot_.get());
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    // Passing true forces activation, which Bullet would otherwise skip for kinematic bodies.
    if (btRigidBody* rb = simBody(backend_, slot_.get())) rb->activate(true);
}

// Reads the simulated pose, which can differ from the node's while the body is drawn between
// steps.
Vec3 Rigidbody::position() const {
    btRigidBody* rb = simBody(backend_, slot_.get());
    return rb ? toVec(rb->getWorldTransform().getOrigin()) : node()->position();
}

Quat Rigidbody::rotation() const {
    btRigidBody* rb = simBody(backend_, slot_.get());
    return rb ? toQuat(rb->getWorldTransform().getRotation()) : node()->rotation();
}

// ---- registration ----

void registerPhysicsTypes() {
    registerType<Collider>();
    registerType<BoxCollider>();
    registerType<SphereCollider>();
    registerType<CapsuleCollider>();
    registerType<CharacterMover>();
    registerType<Rigidbody>();
}

}  // namespace th
