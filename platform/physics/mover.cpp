// The character mover's move: push out of anything the capsule was left inside, then three swept
// passes: up by the step offset, along the horizontal motion sliding on walls, and down
// again by what the up pass rose plus the downward motion, landing on walkable ground.
#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"

namespace th::physics_detail {

// Nearest hit of one capsule sweep. The distance is measured along the motion with no skin taken
// off; callers subtract that themselves.
struct Backend::Sweep {
    Collider* collider = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    float distance = 0;
};

// State of one attempt at a move. Position and flags belong to the attempt, but the slot is
// shared, so hits recorded by a discarded attempt have to be cleared from it.
struct Backend::MoverPass {
    MoverSlot& slot;
    const Node& owner;
    float skin;
    float walkableCos;
    float stepTop;  // touches above this height block like walls
    btVector3 pos;
    CollisionFlags flags = CollisionFlags::None;
    bool landedSteep = false;
};

namespace {

// Solid colliders that are not the mover itself nor carried by its object.
bool blocks(const btCollisionObject* o, const btCollisionObject* self) {
    return o != self && o->hasContactResponse() && Backend::tagOf(o);
}
// Tested per hit and not in the broadphase, because which collider was touched is known only once
// the child index is.
bool ownedBy(const Collider* c, const Node& owner) { return c->node()->isSelfOrDescendantOf(&owner); }

struct MoverSweep : btCollisionWorld::ConvexResultCallback {
    MoverSweep(const btCollisionObject* s, const Node& o, const btVector3& d) : self(s), owner(o), dir(d) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = Backend::resolve(r.m_hitCollisionObject,
                                       r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // Returning the current closest fraction unchanged rejects a hit without shortening the
        // sweep for what lies behind it.
        if (!c || ownedBy(c, owner) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        // Lets a capsule that already touches a surface slide along it or leave it. Moving along
        // (1,0,0) over a floor with normal (0,1,0) gives a dot of 0, so the floor does not stop
        // it.
        if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;  // moving away from that surface
        m_closestHitFraction = r.m_hitFraction;
        hit = c;
        point = r.m_hitPointLocal;
        normal = n;
        return m_closestHitFraction;
    }
    const btCollisionObject* self;
    const Node& owner;
    btVector3 dir;
    Collider* hit = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
};

// The deepest penetration into each solid object overlapping the capsule.
struct Penetration : btCollisionWorld::ContactResultCallback {
    Penetration(const btCollisionObject& p, const btCollisionObject* s, const Node& o)
        : probe(p), self(s), owner(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        float depth = -float(cp.getDistance());
        if (depth <= 1e-4f) return 0;
        // Bullet may pass the probe as either object. Its normal points from the second towards
        // the first, so it is negated when the probe comes second, and out leads away from the
        // obstacle.
        bool probeFirst = w0->getCollisionObject() == &probe;
        const btCollisionObject* o = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = Backend::resolve(o, probeFirst ? index1 : index0);
        if (!c || ownedBy(c, owner)) return 0;
        btVector3 out = probeFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        for (int i = 0; i < count; ++i)
            if (pushes[i].object == o) {
                // One push per object, the deepest. Two points on a floor at depths 0.02 and 0.05
                // lift the capsule by 0.05, not by their sum.
                if (depth > pushes[i].depth) pushes[i] = {o, out, depth};
                return 0;
            }
        // Objects beyond the eighth are not counted in this round.
        if (count < kMax) pushes[count++] = {o, out, depth};
        return 0;
    }
    btVector3 total() const {
        btVector3 t(0, 0, 0);
        // The extra 0.001 carries the capsule just clear, so the next round does not find the same
        // touch again.
        for (int i = 0; i < count; ++i) t += pushes[i].out * (pushes[i].depth + 1e-3f);
        return t;
    }
    struct Push {
        const btCollisionObject* object;
        btVector3 out;
        float depth;
    };
    static constexpr int kMax = 8;
    const btCollisionObject& probe;
    const btCollisionObject* self;
    const Node& owner;
    Push pushes[kMax];
    int count = 0;
};

// How far short of a hit to stop so the gap to the surface, not along the motion, is the skin width.
float backOff(float skin, const btVector3& dir, const btVector3& normal) {
    // With skin 0.08, a head-on hit backs off 0.08 and one with a dot of 0.5 backs off 0.16. The
    // floor of 0.2 limits this to five skins, so at more grazing angles the remaining gap is
    // thinner than the skin.
    return skin / std::max(std::abs(float(dir.dot(normal))), 0.2f);
}

// The surface under a point, for telling a step's top from its edge.
struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
    GroundRay(const btVector3& from, const btVector3& to, const btCollisionObject* s, const Node& o)
        : ClosestRayResultCallback(from, to), self(s), owner(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = Backend::resolve(r.m_collisionObject,
                                       r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // Rejected before the base class sees it, so an ignored collider neither becomes the hit
        // nor hides the ground under it.
        if (!c || ownedBy(c, owner)) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* self;
    const Node& owner;
};

}  // namespace

// Sweeps the upright capsule from one centre position to another. The direction must be unit
// length, as the hit fraction is scaled by length: 0.25 of a sweep of 2 gives 0.5. On a miss out
// is left untouched.
bool Backend::sweepCapsule(MoverSlot& s, const Node& owner, const btVector3& from, const btVector3& dir,
                           float length, Sweep& out) {
    btTransform a(btQuaternion::getIdentity(), from);
    btTransform b(btQuaternion::getIdentity(), from + dir * length);
    MoverSweep cb(s.rb.get(), owner, dir);
    dyn_->convexSweepTest(s.sweepShape.get(), a, b, cb, 0);
    if (!cb.hit) return false;
    out.collider = cb.hit;
    out.point = cb.point;
    out.normal = cb.normal;
    out.distance = float(cb.m_closestHitFraction) * length;
    return true;
}

void Backend::depenetrate(MoverSlot& s, const Node& owner, btVector3& pos) {
    // Pushes from several objects are summed, and the sum can press the capsule into something
    // else, so it is tested again, up to four times. The move then goes on from the position
    // reached.
    for (int i = 0; i < 4; ++i) {
        s.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        Penetration cb(s.probe, s.rb.get(), owner);
        dyn_->contactTest(&s.probe, cb);
        btVector3 push = cb.total();
        if (push.length2() < 1e-10f) return;
        pos += push;
    }
}

void Backend::recordHit(MoverSlot& s, const Sweep& h, float moveLength) {
    std::uint64_t id = h.collider->instanceId();
    // The first touch of a collider in a move wins; later passes meeting it again add nothing.
    for (auto& r : s.hits)
        if (r.id == id) return;
    MoverHitRecord r;
    r.collider = h.collider;
    r.id = id;
    r.point = toVec(h.point);
    r.normal = toVec(h.normal);
    r.moveLength = moveLength;
    s.hits.push_back(r);
}

// Moves as far as it can, removes the part of the motion that runs into the surface and repeats
// with the rest, for at most four sweeps.
void Backend::sidePass(MoverPass& mp, const btVector3& motion) {
    btVector3 remaining = motion;
    btVector3 lastPlane(0, 0, 0);
    for (int iter = 0; iter < 4; ++iter) {
        float len = remaining.length();
        if (len < 1e-6f) return;
        btVector3 dir = remaining / len;
        Sweep hit;
        // Looks one skin past the motion, so a wall just beyond its end still keeps its gap.
        if (!sweepCapsule(mp.slot, mp.owner, mp.pos, dir, len + mp.skin, hit)) {
            mp.pos += remaining;
            return;
        }
        // With length 1, skin 0.08 and a head-on hit at 0.6 it advances 0.52. The lower limit of 0
        // prevents stepping back when the gap is already thinner than the skin.
        float advance = std::clamp(hit.distance - backOff(mp.skin, dir, hit.normal), 0.0f, len);
        mp.pos += dir * advance;
        recordHit(mp.slot, hit, advance);
        btVector3 n = hit.normal;
        if (n.y() < mp.walkableCos || hit.point.y() > mp.stepTop) {  // too steep or too high: a wall
            mp.flags |= CollisionFlags::Sides;
            // Flattening the normal keeps the slide from climbing the wall. A walkable slope below
            // the step height keeps its tilted normal, so the motion rides up it.
            n.setY(0);
            // A normal with no horizontal part gives no direction to slide along, so the pass
            // ends.
            if (n.length2() < 1e-8f) return;
            n.normalize();
        }
        btVector3 rest = dir * (len - advance);
        rest -= n * rest.dot(n);
        if (lastPlane.length2() > 0 && rest.dot(lastPlane) < 0) {  // in a corner: along the crease
            // The direction lying in both planes. Between two upright walls it is vertical, which
            // leaves nothing of a horizontal motion, and the test below ends the pass.
            btVector3 crease = lastPlane.cross(n);
            if (crease.length2() < 1e-8f) return;
            crease.normalize();
            rest = crease * crease.dot(rest);
        }
        if (rest.dot(motion) <= 0) return;  // never turned back
        lastPlane = n;
        remaining = rest;
    }
}

// Also called with distance 0, when it serves as a ground check: the sweep still reaches two skins
// down, but the advance is clamped to 0.
void Backend::downPass(MoverPass& mp, float distance) {
    btVector3 remaining(0, -distance, 0);
    for (int iter = 0; iter < 3; ++iter) {
        float len = remaining.length();
        btVector3 dir = len > 1e-6f ? remaining / len : btVector3(0, -1, 0);
        Sweep hit;
        // Reaching two skins ahead finds ground the capsule already rests on.
        if (!sweepCapsule(mp.slot, mp.owner, mp.pos, dir, len + 2 * mp.skin, hit)) {
            // Nothing within reach: the capsule falls the whole distance and Below stays unset.
            mp.pos += remaining;
            return;
        }
        float advance = std::clamp(hit.distance - backOff(mp.skin, dir, hit.normal), 0.0f, len);
        mp.pos += dir * advance;
        recordHit(mp.slot, hit, advance);
        if (standable(mp, hit)) {
            mp.flags |= CollisionFlags::Below;
            mp.landedSteep = false;
            return;
        }
        // Stays set unless a later sweep finds standable ground; move() reads it to decide whether
        // to retry without the step.
        mp.landedSteep = true;  // slides down what is too steep to stand on
        mp.flags |= CollisionFlags::Sides;
        btVector3 rest = dir * (len - advance);
        // What is left of the fall is turned along the steep face for the next sweep, three in
        // all.
        rest -= hit.normal * rest.dot(hit.normal);
        if (rest.length2() < 1e-12f) return;
        remaining = rest;
    }
}

bool Backend::standable(MoverPass& mp, const Sweep& hit) {
    if (hit.point.y() > mp.stepTop) return false;  // higher than a step: no climbing onto it
    if (hit.normal.y() >= mp.walkableCos) return true;
    // The capsule rests on an edge, whose contact normal leans; what counts is the face beyond it.
    btVector3 away = hit.point - mp.pos;
    away.setY(0);
    // A contact straight under the capsule's axis has no side to look beyond.
    if (away.length2() < 1e-10f) return false;
    // Looks 0.02 past the contact, from 0.05 above it to 0.05 below. On a stair edge the contact
    // normal may have y 0.5, under the 0.707 of a 45 degree limit, while the ray finds the flat
    // tread with y 1.
    btVector3 from = hit.point + away.normalized() * 0.02f + btVector3(0, 0.05f, 0);
    btVector3 to = from - btVector3(0, 0.1f, 0);
    GroundRay ray(from, to, mp.slot.rb.get(), mp.owner);
    dyn_->rayTest(from, to, ray);
    return ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= mp.walkableCos;
}

// Whatever the up pass rose beyond the requested vertical motion is taken back by the down pass.
// Step 0.3 with vertical -0.1 rises 0.3 and goes down up to 0.4; step 0.3 with vertical 0.2 rises
// 0.5 and goes down up to 0.3.
void Backend::runPasses(MoverPass& mp, const btVector3& horizontal, float vertical, float stepUp) {
    float rose = 0;
    float up = stepUp + std::max(vertical, 0.0f);
    if (up > 1e-6f) {
        Sweep hit;
        if (sweepCapsule(mp.slot, mp.owner, mp.pos, btVector3(0, 1, 0), up + mp.skin, hit)) {
            rose = std::clamp(hit.distance - mp.skin, 0.0f, up);
            // Bumping the head during the step's own lift is not reported as Above; the caller
            // must have asked to go up.
            if (vertical > 0) mp.flags |= CollisionFlags::Above;
            recordHit(mp.slot, hit, rose);
        } else {
            rose = up;
        }
        mp.pos.setY(mp.pos.y() + rose);
    }
    if (horizontal.length2() > 1e-12f) sidePass(mp, horizontal);
    downPass(mp, std::max(rose - vertical, 0.0f));
}

void Backend::placeMover(MoverSlot& s, const btVector3& center, bool teleport) {
    btTransform pose(btQuaternion::getIdentity(), center);
    s.rb->setWorldTransform(pose);
    if (teleport) s.rb->setInterpolationWorldTransform(pose);  // no speed for what it touches
    // Refreshes the broadphase box at once, so sweeps and queries made before the next step find
    // the capsule here.
    dyn_->updateSingleAabb(s.rb.get());
}

CollisionFlags Backend::move(CharacterMover& m, Vec3 displacement) {
    flush();
    if (m.moverSlot_ && m.moverSlot_->drawn) settleMover(m, false);  // a move starts where it really stands
    syncMover(m);
    flush();
    MoverSlot& s = *m.moverSlot_;
    Node& n = *m.node();
    // Taken before depenetrate, so the push out of obstacles is part of the delta and of the
    // velocity computed below.
    const btVector3 start = toBt(n.transformPoint(m.center));
    const float skin = std::max(m.skinWidth, 1e-3f);
    // The smallest normal y that counts as walkable. A limit of 45 gives 0.7071 less 0.0001, so a
    // slope of exactly the limit still passes despite rounding.
    const float walkableCos = std::cos(glm::radians(std::clamp(m.slopeLimit, 0.0f, 90.0f))) - 1e-4f;

    s.hits.clear();
    btVector3 pos = start;
    depenetrate(s, n, pos);
    btVector3 horizontal(displacement.x, 0, displacement.z);
    float stepUp = horizontal.length2() > 1e-12f && m.isGrounded() ? std::max(m.stepOffset, 0.0f) : 0.0f;
    // Foot height plus the step offset. Centre at 1.0, half length 0.5, radius 0.4 and offset 0.3
    // give 0.1 + 0.3 + 0.001 = 0.401.
    const float stepTop = pos.y() - s.capHalfLength - s.capRadius + std::max(m.stepOffset, 0.0f) + 1e-3f;
    MoverPass stepped{s, n, skin, walkableCos, stepTop, pos};
    MoverPass flat{s, n, skin, walkableCos, stepTop, pos};
    runPasses(stepped, horizontal, displacement.y, stepUp);
    MoverPass* result = &stepped;
    // All three must hold: a step was used, the last landing was too steep, and the capsule ended
    // higher than it began. Walking down a steep slope therefore keeps the first result.
    if (stepUp > 0 && stepped.landedSteep && stepped.pos.y() > pos.y() + 1e-4f) {
        // The step offset lifted it onto a slope too steep to stand on: walk without it.
        s.hits.clear();
        runPasses(flat, horizontal, displacement.y, 0);
        result = &flat;
    }
    MoverPass& mp = *result;

    placeMover(s, mp.pos, false);
    Vec3 delta = toVec(mp.pos - start);
    n.setPosition(n.position() + delta);
    // Read after setPosition, so the slot holds the version of the pose just written.
    s.poseVersion = n.poseVersion();
    m.flags_ = mp.flags;
    double dt = world.time().deltaTime;
    // Distance really covered, not the displacement asked for; zero when no time passes.
    m.velocity_ = dt > 0 ? delta / float(dt) : Vec3(0.0f);
    CollisionFlags flags = mp.flags;

    // A handler may hide the mover (freeing its slot) or move movers again; hits of such nested moves
    // are not reported.
    if (deliveringHits_) return flags;
    deliveringHits_ = true;
    // Takes the records out of the slot, so the loop below needs neither the slot nor a hit list
    // that a nested move would clear.
    std::swap(hitBuffer_, s.hits);
    MoverHit hit;
    hit.mover = &m;
    float len = glm::length(displacement);
    hit.moveDirection = len > 0 ? displacement / len : Vec3(0.0f);
    for (const MoverHitRecord& r : hitBuffer_) {
        Collider* c = r.collider.get();
        // An earlier handler may have destroyed this collider.
        if (!c) continue;
        hit.collider = c;
        hit.node = c->node();
        hit.body = bodyOf(*c);
        hit.point = r.point;
        hit.normal = r.normal;
        hit.moveLength = r.moveLength;
        for (std::size_t i = 0; i < n.components().size() && n.shown(); ++i)
            n.components()[i]->onMoverHit(hit);
    }
    hitBuffer_.clear();
    deliveringHits_ = false;
    return flags;
}

}  // namespace th::physics_detail
