/*
 * Keeps a Bullet dynamics world in step with the colliders, rigid bodies and character movers of a
 * node tree. Adding or changing a component only queues it; flush() builds queued colliders and
 * movers first and bodies second, because a body's compound shape is put together from the shapes
 * of its built colliders. A collider with no body at or above its node becomes a static object, a
 * solid one under a body becomes a child of that body's compound, and a trigger under a body gets
 * its own object placed relative to it. Removal takes effect at once.
 */
#include "platform/physics/backend.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"

namespace th::physics_detail {

// A pair forms only if each side's mask holds the other's group, so an entry added on one side
// needs its mirror on the other. Static solids leave out kinematic bodies and movers, so Bullet
// makes no contacts between those.
int maskOf(int group) {
    constexpr int kAll = kStaticSolid | kStaticTrigger | kDynamic | kKinematic | kMoverGroup | kRidingTrigger;
    switch (group) {
        case kStaticSolid:
            return kDynamic | kRidingTrigger;
        case kStaticTrigger:
            return kDynamic | kKinematic | kMoverGroup | kRidingTrigger;
        case kKinematic:
        case kMoverGroup:
            return kStaticTrigger | kDynamic | kRidingTrigger;
        case kDynamic:
        case kRidingTrigger:
            return kAll;
        default:
            return 0;
    }
}

namespace {

// Group masks, plus: the parts of one body never meet each other.
struct PairFilter : btOverlapFilterCallback {
    // An installed filter callback replaces Bullet's own mask test, so the test is repeated here
    // in both directions.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* t0 = Backend::tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        auto* t1 = Backend::tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!t0 || !t1) return true;
        // Colliders without a body have a null here; without the first check, two of them would
        // count as parts of one body.
        return !(t0->body && t0->body == t1->body);
    }
};

// Wakes the dynamic bodies whose bounds touch a given box. A sleeping body is not simulated, so it
// would not react to a static object that appears under or inside it.
struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (auto* rb = btRigidBody::upcast(o); rb && !rb->isStaticOrKinematicObject()) rb->activate();
        return true;
    }
};

std::unique_ptr<btCollisionShape> makeShape(const ShapeDesc& d, Vec3 scale) {
    // A mirrored node has a negative scale; the absolute value keeps sizes positive, and the 1e-3
    // floors below keep a flat or zero-sized shape from collapsing.
    Vec3 a = glm::abs(scale);
    switch (d.kind) {
        case ShapeDesc::Kind::Box: {
            Vec3 half = glm::max(d.size * 0.5f * a, Vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            float minHalf = std::min({half.x, half.y, half.z});
            // Bullet counts the margin as part of the box's half extents, so a thin box needs a
            // smaller one: a half extent of 0.02 gives 0.01, while 0.5 keeps 0.04.
            box->setMargin(std::min(0.04f, 0.5f * minHalf));
            return box;
        }
        case ShapeDesc::Kind::Sphere:
            // A Bullet sphere cannot be stretched, so the largest scale axis sets the radius.
            return std::make_unique<btSphereShape>(std::max(d.radius * std::max({a.x, a.y, a.z}), 1e-3f));
        case ShapeDesc::Kind::Capsule: {
            int axis = std::clamp(d.axis, 0, 2);
            float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
            float r = std::max(d.radius * across, 1e-3f);
            // Our height includes both caps, Bullet's is the cylinder alone. With axis 1, scale
            // (1, 2, 3), radius 0.5 and height 2, across is 3, r is 1.5 and cyl is 4 - 3 = 1. A
            // height shorter than the caps gives 0, a plain sphere.
            float cyl = std::max(d.height * a[axis] - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return nullptr;
}

template <class T>
void swapRemove(std::vector<T*>& list, std::size_t index) {
    // Constant time, but the last element moves into the gap, so the caller must correct the index
    // stored in that element's slot.
    list[index] = list.back();
    list.pop_back();
}

template <class T>
void eraseValue(std::vector<T>& list, const T& v) {
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
}

}  // namespace

Backend::Backend(World& w) : world(w) {
    // Bullet's pools hold 4096 contact manifolds and 4096 pair algorithms by default, 4 MB written
    // through at start. A house has under 200 touching pairs; past the pools Bullet takes from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
    dyn_->setGravity(toBt(gravity_));
    dyn_->setForceUpdateAllAabbs(false);  // we update the bounds of every object we move ourselves
    filter_ = std::make_unique<PairFilter>();
    dyn_->getPairCache()->setOverlapFilterCallback(filter_.get());
}

Backend::~Backend() {
    // Objects leave the Bullet world before anything is freed; components forget us.
    for (Collider* c : colliders_) {
        // Colliders go before bodies because unbuilding one reaches into its body's slot, which
        // the next loop frees.
        unbuildCollider(*c);
        c->slot_.reset();
        c->backend_ = nullptr;
    }
    for (Rigidbody* b : bodies_) {
        releaseBody(*b);
        b->slot_.reset();
        b->backend_ = nullptr;
    }
    for (CharacterMover* m : movers_) {
        if (m->moverSlot_->rb) dyn_->removeRigidBody(m->moverSlot_->rb.get());
        m->moverSlot_.reset();
        m->backend_ = nullptr;
    }
}

// ---- colliders ----

void Backend::addCollider(Collider& c) {
    c.backend_ = this;
    c.slot_ = std::make_unique<ColliderSlot>();
    c.slot_->index = colliders_.size();
    // The tag sits in the heap-held slot, so the address Bullet keeps as user pointer stays the
    // same when colliders_ is reordered.
    c.slot_->tag.collider = &c;
    c.slot_->trigger = c.isTrigger;
    colliders_.push_back(&c);
    queueCollider(c);
}

void Backend::removeCollider(Collider& c) {
    unbuildCollider(c);
    std::size_t i = c.slot_->index;
    swapRemove(colliders_, i);
    // Removing index 1 of 4 moves the collider from 3 to 1, which must now say 1. When the last
    // one was removed, i equals the new size and there is nothing to correct.
    if (i < colliders_.size()) colliders_[i]->slot_->index = i;
    c.slot_.reset();
    c.backend_ = nullptr;
}

void Backend::colliderChanged(Collider& c) {
    // Set at once rather than at the flush, so isTriggerNow() already answers with the new value.
    c.slot_->trigger = c.isTrigger;
    unbuildCollider(c);
    queueCollider(c);
}

void Backend::queueCollider(Collider& c) {
    structureDirty_ = true;
    // The pending flag keeps a collider from being queued twice. Movers have no ColliderSlot and
    // may be listed more than once; flush() skips the repeats by their built flag.
    if (c.slot_) {
        if (c.slot_->pending) return;
        c.slot_->pending = true;
    }
    pendingColliders_.push_back(&c);
}

void Backend::unbuildCollider(Collider& c) {
    ColliderSlot& s = *c.slot_;
    if (s.object) {
        dyn_->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    if (s.body) {
        BodySlot& bs = *s.body->slot_;
        auto solid = std::find(bs.solids.begin(), bs.solids.end(), &c);
        // Presence in solids tells a compound child from a riding trigger. isTrigger cannot be
        // asked, as it may have changed since the collider was built.
        if (solid != bs.solids.end()) {
            bs.solids.erase(solid);
            bs.retired.push_back(std::move(s.shape));  // the compound still points at it
            queueBody(*s.body);
        } else {
            eraseValue(bs.triggers, &c);
        }
        s.body = nullptr;
    }
    s.shape.reset();
}

// The nearest body wins, starting at the collider's own node. Bodies not registered with this
// backend are passed over, so after removeBody() a collider finds the next one up.
Rigidbody* Backend::findBodyFor(const Collider& c) const {
    for (const Node* n = c.node(); n; n = n->parent())
        for (auto& comp : n->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->backend_ == this) return rb;
    return nullptr;
}

btTransform Backend::worldPose(const Collider& c) const {
    const Node& n = *c.node();
    return toBt(n.transformPoint(c.center), n.rotation());
}

// The offset is in world units, only rotated into the body's frame, because scale is already baked
// into the shape: an unrotated body at x = 10 and a centre at world x = 12 give 2.
btTransform Backend::relativePose(const Collider& c, const Node& bodyNode) const {
    const Node& n = *c.node();
    Quat inv = glm::inverse(bodyNode.rotation());
    Vec3 p = inv * (n.transformPoint(c.center) - bodyNode.position());
    return toBt(p, glm::normalize(inv * n.rotation()));
}

void Backend::addObject(btCollisionObject& o, int group) {
    dyn_->addCollisionObject(&o, group, maskOf(group));
}

void Backend::wakeAround(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    Waker w;
    broadphase_->aabbTest(lo, hi, w);
}

// Expects an unbuilt collider; the paths that queue one here unbuild it first. Otherwise the new
// shape would free one that Bullet still points at.
void Backend::buildCollider(Collider& c) {
    ColliderSlot& s = *c.slot_;
    Node& n = *c.node();
    s.trigger = c.isTrigger;
    s.builtScale = n.lossyScale();
    s.shape = makeShape(c.shapeDesc(), s.builtScale);
    s.poseVersion = n.poseVersion();
    Rigidbody* body = findBodyFor(c);
    // The tag must be complete before the object enters the world, as adding it can already form
    // pairs and the pair filter reads this field.
    s.tag.body = body;
    if (!body) {
        s.tag.kind = ObjectKind::Static;
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setUserPointer(&s.tag);
        s.object->setWorldTransform(worldPose(c));
        s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        addObject(*s.object, s.trigger ? kStaticTrigger : kStaticSolid);
        wakeAround(*s.object);
        return;
    }
    BodySlot& bs = *body->slot_;
    s.body = body;
    s.rel = relativePose(c, *body->node());
    // A solid part gets no object of its own. It joins the list and the body is queued, which
    // flush() handles after the colliders.
    if (!s.trigger) {
        bs.solids.push_back(&c);
        queueBody(*body);
        return;
    }
    s.tag.kind = ObjectKind::RidingTrigger;
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.tag);
    // Once the body is built, Bullet's pose counts, as the node's may differ from it. Before that
    // the node's pose serves until rebuildBody() places the trigger again.
    btTransform bodyPose =
        bs.rb ? bs.rb->getWorldTransform() : toBt(body->node()->position(), body->node()->rotation());
    s.object->setWorldTransform(bodyPose * s.rel);
    s.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Bullet skips a pair when both objects sleep; a trigger that stays awake keeps noticing
    // sleeping bodies.
    s.object->forceActivationState(DISABLE_DEACTIVATION);
    addObject(*s.object, kRidingTrigger);
    bs.triggers.push_back(&c);
}

// ---- bodies ----

void Backend::addBody(Rigidbody& b) {
    b.backend_ = this;
    b.slot_ = std::make_unique<BodySlot>();
    b.slot_->index = bodies_.size();
    b.slot_->tag.kind = ObjectKind::Body;
    b.slot_->tag.body = &b;
    bodies_.push_back(&b);
    queueBody(b);
    // Colliders below may already be static or belong to a body further up. Building them anew
    // lets findBodyFor() choose again; those with a nearer body of their own return to it.
    requeueCollidersOf(b);
}

void Backend::requeueCollidersOf(Rigidbody& b) {
    for (Collider* c : b.node()->getComponentsInChildren<Collider>())
        if (c->backend_ == this && c->slot_) {
            unbuildCollider(*c);
            queueCollider(*c);
        }
}

void Backend::removeBody(Rigidbody& b) {
    BodySlot& s = *b.slot_;
    // Its colliders become static or join a body further up.
    while (!s.solids.empty() || !s.triggers.empty()) {
        Collider* c = s.solids.empty() ? s.triggers.back() : s.solids.back();
        unbuildCollider(*c);
        queueCollider(*c);
    }
    releaseBody(b);
    std::size_t i = s.index;
    swapRemove(bodies_, i);
    if (i < bodies_.size()) bodies_[i]->slot_->index = i;
    b.slot_.reset();
    b.backend_ = nullptr;
    // A body built anew starts from these velocities, so one added again later starts at rest.
    b.velocity_ = b.angularVelocity_ = Vec3(0.0f);
}

void Backend::releaseBody(Rigidbody& b) {
    BodySlot& s = *b.slot_;
    if (s.rb && s.inWorld) dyn_->removeRigidBody(s.rb.get());
    s.inWorld = false;
    // Freed from user to used: the rigid body points at the compound, and the compound at the
    // retired shapes.
    s.rb.reset();
    s.compound.reset();
    s.retired.clear();
}

void Backend::queueBody(Rigidbody& b) {
    structureDirty_ = true;
    BodySlot& s = *b.slot_;
    // Several collider changes before a flush lead to a single rebuild.
    if (s.queued) return;
    s.queued = true;
    dirtyBodies_.push_back(&b);
}

void Backend::bodyRebuild(Rigidbody& b) { queueBody(b); }

void Backend::rebuildBody(Rigidbody& b) {
    BodySlot& s = *b.slot_;
    s.queued = false;
    // Bullet fixes group and mask when a body is added, so the body leaves the world and is added
    // again below. This also drops contacts cached against the old compound.
    if (s.rb && s.inWorld) dyn_->removeRigidBody(s.rb.get());
    s.inWorld = false;

    Node& n = *b.node();
    auto compound = std::make_unique<btCompoundShape>(true, int(s.solids.size()));
    for (Collider* c : s.solids) {
        ColliderSlot& cs = *c->slot_;
        cs.rel = relativePose(*c, n);
        // Child i of the compound is solids[i]; resolve() relies on this to turn a contact's child
        // index into a collider. The compound does not own the child shapes.
        compound->addChildShape(cs.rel, cs.shape.get());
    }
    Vec3 pos = n.position();
    Quat rot = n.rotation();
    btTransform pose = toBt(pos, rot);
    // Only a new body takes pose and velocity from the node and component. An existing one keeps
    // Bullet's, so changing a collider does not reset its motion. The mass of 1 is replaced in
    // applyBodyParams().
    if (!s.rb) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get());
        info.m_friction = 0.6f;
        s.rb = std::make_unique<btRigidBody>(info);
        s.rb->setUserPointer(&s.tag);
        s.rb->setWorldTransform(pose);
        s.rb->setInterpolationWorldTransform(pose);
        s.rb->setLinearVelocity(toBt(b.velocity_));
        s.rb->setAngularVelocity(toBt(b.angularVelocity_));
        s.prevPos = s.currPos = s.drawnPos = pos;
        s.prevRot = s.currRot = s.drawnRot = rot;
    } else {
        s.rb->setCollisionShape(compound.get());
    }
    // This frees the old compound, so it comes after the body has switched to the new one, and the
    // retired shapes go last because the old compound pointed at them.
    s.compound = std::move(compound);
    s.retired.clear();
    s.poseVersion = n.poseVersion();

    applyBodyParams(b);
    int group = b.isKinematic ? kKinematic : kDynamic;
    // A body without solid parts gets mask 0 and touches nothing, but is still moved by the
    // simulation.
    dyn_->addRigidBody(s.rb.get(), group, s.solids.empty() ? 0 : maskOf(group));
    s.inWorld = true;
    if (!b.isKinematic && !(s.rb->getFlags() & BT_DISABLE_WORLD_GRAVITY)) s.rb->setGravity(toBt(gravity_));
    for (Collider* c : s.triggers) {
        btCollisionObject& o = *c->slot_->object;
        o.setWorldTransform(s.rb->getWorldTransform() * c->slot_->rel);
        // Refreshes the bounds now, so overlap queries before the next step find the trigger at
        // its new place.
        dyn_->updateSingleAabb(&o);
    }
    wakeAround(*s.rb);
}

void Backend::applyBodyParams(Rigidbody& b) {
    BodySlot& s = *b.slot_;
    if (!s.rb) return;
    btRigidBody& rb = *s.rb;
    int c = b.constraints;
    // A factor of 0 locks an axis and 1 leaves it free: FreezePositionY alone gives (1, 0, 1).
    btVector3 lin(c & Rigidbody::FreezePositionX ? 0 : 1, c & Rigidbody::FreezePositionY ? 0 : 1,
                  c & Rigidbody::FreezePositionZ ? 0 : 1);
    btVector3 ang(c & Rigidbody::FreezeRotationX ? 0 : 1, c & Rigidbody::FreezeRotationY ? 0 : 1,
                  c & Rigidbody::FreezeRotationZ ? 0 : 1);
    if (b.isKinematic) {
        // Mass 0 makes Bullet mark the body static, so the flags are corrected after this call,
        // not before.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btScalar mass = std::max(b.mass, 1e-6f);
        btVector3 inertia(0, 0, 0);
        // Without solids the inertia stays zero, which Bullet takes as a body that torques cannot
        // turn.
        if (!s.solids.empty()) s.compound->calculateLocalInertia(mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(mass, inertia);
        // A body that was kinematic would otherwise never sleep again. Only the forced call can
        // lift this state.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.setLinearFactor(lin);
        rb.setAngularFactor(ang);
        // The factors limit only later changes, so speed already present along a frozen axis is
        // cut here: (3, 2, 0) with y frozen becomes (3, 0, 0).
        rb.setLinearVelocity(rb.getLinearVelocity() * lin);
        rb.setAngularVelocity(rb.getAngularVelocity() * ang);
        if (b.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(toBt(gravity_));
        } else {
            // The flag keeps Bullet from giving the body the world's gravity again when it is
            // added or that gravity changes.
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
        rb.setSleepingThresholds(0.05f, 0.05f);
        rb.activate(true);
    }
    // setMassProps() changes only the local inertia; this derives the world-space one from it and
    // the rotation.
    rb.updateInertiaTensor();
    s.dampingDt = -1;  // recomputed at the next step
    if (b.collisionDetection == Rigidbody::Continuous && !s.solids.empty()) {
        btVector3 lo, hi;
        s.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        btScalar smallest = std::min({ext.x(), ext.y(), ext.z()});
        // Swept tests start once a step moves the body more than half its thinnest extent. With
        // 0.2 that is 0.1, and the swept sphere of radius 0.08 still fits inside the body.
        rb.setCcdMotionThreshold(smallest * 0.5f);
        rb.setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        rb.setCcdMotionThreshold(0);
        rb.setCcdSweptSphereRadius(0);
    }
    s.prevPos = s.currPos;
    s.prevRot = s.currRot;
}

// ---- movers ----

void Backend::addMover(CharacterMover& m) {
    m.backend_ = this;
    m.moverSlot_ = std::make_unique<MoverSlot>();
    m.moverSlot_->index = movers_.size();
    m.moverSlot_->tag.kind = ObjectKind::Mover;
    m.moverSlot_->tag.collider = &m;
    movers_.push_back(&m);
    queueCollider(m);
}

void Backend::removeMover(CharacterMover& m) {
    MoverSlot& s = *m.moverSlot_;
    if (s.rb) dyn_->removeRigidBody(s.rb.get());
    std::size_t i = s.index;
    swapRemove(movers_, i);
    if (i < movers_.size()) movers_[i]->moverSlot_->index = i;
    m.moverSlot_.reset();
    m.backend_ = nullptr;
}

void Backend::moverChanged(CharacterMover& m) {
    // The old capsule stays in the world until flush() has buildMover() replace it.
    m.moverSlot_->built = false;
    queueCollider(m);
}

void Backend::buildMover(CharacterMover& m) {
    MoverSlot& s = *m.moverSlot_;
    if (s.rb) dyn_->removeRigidBody(s.rb.get());
    Node& n = *m.node();
    Vec3 a = glm::abs(n.lossyScale());
    float r = std::max(m.radius * std::max(a.x, a.z), 1e-3f);
    // Height is raised to at least both caps: radius 0.5 and height 0.6 give h = 1 and a cylinder
    // of 0, a sphere. Height 2 gives a cylinder of 1 and a capHalfLength of 0.5.
    float h = std::max(m.height * a.y, 2 * r);
    float skin = std::max(m.skinWidth, 1e-3f);
    s.builtScale = n.lossyScale();
    s.builtRadius = m.radius;
    s.builtHeight = m.height;
    s.builtSkin = m.skinWidth;
    s.capRadius = r;
    s.capHalfLength = (h - 2 * r) * 0.5f;
    s.sweepShape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
    // The body other objects collide with is wider than the sweep capsule by the skin on all
    // sides: 0.5 with a skin of 0.08 gives 0.58.
    s.bodyShape = std::make_unique<btCapsuleShape>(r + skin, h - 2 * r);
    s.probe.setCollisionShape(s.sweepShape.get());
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.bodyShape.get());
    s.rb = std::make_unique<btRigidBody>(info);
    s.rb->setUserPointer(&s.tag);
    s.rb->setCollisionFlags((s.rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
    s.rb->forceActivationState(DISABLE_DEACTIVATION);
    // The rotation is left out on purpose of shape: the capsule stands upright however the node is
    // turned.
    btTransform pose(btQuaternion::getIdentity(), toBt(n.transformPoint(m.center)));
    s.rb->setWorldTransform(pose);
    s.rb->setInterpolationWorldTransform(pose);
    dyn_->addRigidBody(s.rb.get(), kMoverGroup, maskOf(kMoverGroup));
    s.poseVersion = n.poseVersion();
    s.built = true;
}

void Backend::adoptLive() {
    world.forEachNode([&](Node& n) {
        if (!n.shown()) return true;
        for (auto& comp : n.components()) {
            if (!comp->isActiveAndEnabled()) continue;
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get()); b && !b->backend_) addBody(*b);
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (!c || c->backend_) continue;
            // A mover is a Collider too, so it must be told apart first. The order in which bodies
            // and colliders are found does not matter, since parents are looked up only in
            // flush().
            if (auto* m = dynamic_cast<CharacterMover*>(c))
                addMover(*m);
            else
                addCollider(*c);
        }
        return true;
    });
}

// ---- flush ----

void Backend::flush() {
    if (!structureDirty_) return;
    for (std::size_t i = 0; i < pendingColliders_.size(); ++i) {
        Collider* c = pendingColliders_[i].get();
        // The entry may be out of date: the component may be gone, or removed from this backend
        // since it was queued.
        if (!c || c->backend_ != this) continue;
        if (auto* m = dynamic_cast<CharacterMover*>(c)) {
            if (m->moverSlot_ && !m->moverSlot_->built) buildMover(*m);
        } else if (c->slot_ && c->slot_->pending) {
            c->slot_->pending = false;
            buildCollider(*c);
        }
    }
    pendingColliders_.clear();
    for (std::size_t i = 0; i < dirtyBodies_.size(); ++i) {
        Rigidbody* b = dirtyBodies_[i].get();
        // A body removed and added again before the flush is listed twice; rebuildBody() clears
        // queued, so the second entry does nothing.
        if (b && b->slot_ && b->slot_->queued) rebuildBody(*b);
    }
    dirtyBodies_.clear();
    structureDirty_ = false;
}

// ---- helpers ----

Collider* Backend::resolve(const btCollisionObject* o, int childIndex) {
    ObjectTag* t = tagOf(o);
    if (!t) return nullptr;
    if (t->kind != ObjectKind::Body) return t->collider;
    BodySlot* s = t->body->slot_.get();
    // A negative index, or one beyond the current solids, gives null. Other kinds have one
    // collider per object and ignore the index.
    if (!s || childIndex < 0 || std::size_t(childIndex) >= s->solids.size()) return nullptr;
    return s->solids[std::size_t(childIndex)];
}

bool Backend::isTriggerNow(const Collider& c) { return c.slot_ && c.slot_->trigger; }

Rigidbody* Backend::bodyOf(const Collider& c) { return c.slot_ ? c.slot_->body : nullptr; }

Vec3 Backend::velocityOf(const Collider& c) const {
    if (Rigidbody* b = bodyOf(c); b && b->slot_->rb)
        return b->isKinematic ? toVec(b->slot_->rb->getLinearVelocity()) : b->slot_->stepStartVelocity;
    if (auto* m = dynamic_cast<const CharacterMover*>(&c)) return m->velocity();
    return Vec3(0.0f);
}

void Backend::setGravity(Vec3 g) {
    gravity_ = g;
    dyn_->setGravity(toBt(g));
    // Bullet's own call passes over sleeping bodies, so each body that uses gravity is set here
    // and woken to feel the change.
    for (Rigidbody* b : bodies_)
        if (b->slot_->rb && !b->isKinematic && b->useGravity) {
            b->slot_->rb->setGravity(toBt(g));
            b->slot_->rb->activate();
        }
}

}  // namespace th::physics_detail
