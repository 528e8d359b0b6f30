// Ray casts, sphere casts and sphere overlaps, filtered by layer mask, trigger option and an ignored
// object. Colliders in the simulation are on shown objects and enabled, so nothing else can be hit.
#include <algorithm>

#include "platform/core/node.h"
#include "platform/physics/backend.h"

namespace th::physics_detail {

namespace {

// The default maximum distance is infinite, which would give the cast no finite end point, so
// longer casts are cut to this length.
constexpr float kMaxCastDistance = 1e5f;

// The rules shared by all three queries. mayHit sorts out whole objects early, and accepts judges
// the single collider once it is known.
struct Filter {
    std::uint32_t mask;
    QueryTriggers triggers;
    const Node* ignore;

    bool accepts(const Collider* c) const {
        if (!c || !Backend::registered(*c)) return false;
        const Node* n = c->node();
        // The mask with 31 keeps the shift in range. Layer 2 against kDefaultRaycastLayers reads
        // bit 2, which is 0, so it is refused. Just the ignored node's own colliders are skipped,
        // not those of its children.
        if (n == ignore || !((mask >> (n->layer() & 31)) & 1u)) return false;
        return triggers == QueryTriggers::Collide || !Backend::isTriggerNow(*c);
    }
    // Broadphase test: bodies are filtered per collider later, everything else here.
    bool mayHit(const btBroadphaseProxy* proxy) const {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        ObjectTag* t = Backend::tagOf(o);
        if (!t) return false;
        // A body may carry colliders on different layers and nodes, so it is let through whole;
        // its tag alone cannot decide.
        return t->kind == ObjectKind::Body || accepts(t->collider);
    }
};

int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct RayCallback : btCollisionWorld::RayResultCallback {
    explicit RayCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.mayHit(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = Backend::resolve(r.m_collisionObject, childIndexOf(r.m_localShapeInfo));
        // Returning the closest fraction so far leaves the search as it was, so a refused collider
        // does not hide one behind it.
        if (!filter.accepts(c) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        // Bullet may report the normal in the object's own space; it is then rotated into world
        // space.
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    Filter filter;
    Collider* hit = nullptr;
    btVector3 normal{0, 0, 0};
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    explicit SweepCallback(const Filter& f) : filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.mayHit(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = Backend::resolve(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        // A hit at the very start is an overlap there, not something the sphere runs into.
        if (!filter.accepts(c) || r.m_hitFraction <= 1e-6f || r.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = c;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
    Filter filter;
    Collider* hit = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const Filter& f, const btCollisionObject& p, std::vector<Collider*>& o)
        : filter(f), probe(p), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.mayHit(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are near but apart. Distance 0, a bare touch, does not
        // count as overlap either.
        if (cp.getDistance() >= 0) return 0;
        bool probeFirst = w0->getCollisionObject() == &probe;
        Collider* c = Backend::resolve(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                       probeFirst ? index1 : index0);
        // One collider can yield several contact points, so it is looked up in out before being
        // added.
        if (filter.accepts(c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return 0;
    }
    Filter filter;
    const btCollisionObject& probe;
    std::vector<Collider*>& out;
};

RaycastHit makeHit(Collider* c, Vec3 point, Vec3 normal, float distance) {
    RaycastHit h;
    h.collider = c;
    h.node = c->node();
    h.rigidbody = Backend::bodyOf(*c);
    h.point = point;
    float len = glm::length(normal);
    // A zero normal is passed on as it is, not divided by its zero length.
    h.normal = len > 0 ? normal / len : normal;
    h.distance = distance;
    return h;
}

}  // namespace

std::optional<RaycastHit> Backend::raycast(Vec3 origin, Vec3 dir, float maxDistance, std::uint32_t mask,
                                           QueryTriggers triggers, const Node* ignore) {
    flush();
    float len = glm::length(dir);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(len > 1e-9f) || !(maxDistance > 0)) return std::nullopt;
    float dist = std::min(maxDistance, kMaxCastDistance);
    // The direction is scaled to unit length first, so distances are in world units whatever its
    // length. With a maximum of 5, a hit at fraction 0.4 lies at distance 2.
    btVector3 from = toBt(origin), to = toBt(origin + dir / len * dist);
    RayCallback cb(Filter{mask, triggers, ignore});
    dyn_->rayTest(from, to, cb);
    if (!cb.hit) return std::nullopt;
    float f = float(cb.m_closestHitFraction);
    return makeHit(cb.hit, toVec(from.lerp(to, f)), toVec(cb.normal), f * dist);
}

std::optional<RaycastHit> Backend::sphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                              std::uint32_t mask, QueryTriggers triggers,
                                              const Node* ignore) {
    flush();
    float len = glm::length(dir);
    if (!(len > 1e-9f) || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
    float dist = std::min(maxDistance, kMaxCastDistance);
    // The shape lives on the stack, which is enough because the sweep is finished before this
    // returns.
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + dir / len * dist));
    SweepCallback cb(Filter{mask, triggers, ignore});
    dyn_->convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.hit) return std::nullopt;
    float f = float(cb.m_closestHitFraction);
    // The point lies on the surface hit, while the distance is how far the centre travelled. A
    // sphere of radius 0.5 meeting a wall 3 ahead reports a distance of about 2.5.
    return makeHit(cb.hit, toVec(cb.point), toVec(cb.normal), f * dist);
}

void Backend::overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, std::uint32_t mask,
                            QueryTriggers triggers) {
    flush();
    out.clear();
    // Comes after the clear, so a radius that is zero, negative or NaN yields an empty list and
    // not the caller's old contents.
    if (!(radius > 0)) return;
    btSphereShape sphere(radius);
    // A temporary object that is never added to the world; contactTest compares it with what is
    // there, and the callback uses its address to tell which side is the probe.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    OverlapCallback cb(Filter{mask, triggers, nullptr}, probe, out);
    dyn_->contactTest(&probe, cb);
}

}  // namespace th::physics_detail
