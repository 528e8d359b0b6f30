// Contact events. After each step the pairs of colliders in contact are compared with the last step's:
// new pairs enter, kept pairs stay, vanished pairs exit. A pair vanishes when its colliders part, when
// one leaves the simulation (disabled, hidden, destroyed) or when a trigger flag changes, so no stay
// outlives its contact. Events are collected first and delivered after, so handlers may destroy,
// hide and switch anything.
#include <algorithm>
#include <tuple>

#include "platform/core/node.h"
#include "platform/physics/backend.h"

namespace th::physics_detail {

namespace {

// Touching within this distance counts as contact, for triggers and solids alike.
constexpr float kContactOffset = 0.01f;

// The trigger flag is the last part of the key, so a pair that turns from solid to trigger counts
// as one pair gone and another begun. Both overloads must order alike: raw contacts are sorted by
// one, and the pairs built from them are merged by the other.
auto keyOf(const PairEntry& e) { return std::make_tuple(e.idA, e.idB, e.trigger); }
auto keyOf(const RawContact& r) { return std::make_tuple(r.idA, r.idB, r.trigger); }

bool simulatedBody(const btCollisionObject* o) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    return rb && !rb->isStaticOrKinematicObject();
}

// Calls fn on every component of n while n stays shown; handlers may add components as we go.
template <class F>
void forComponents(Node* n, F&& fn) {
    if (!n) return;
    for (std::size_t i = 0; i < n->components().size() && n->shown(); ++i) fn(*n->components()[i]);
}

}  // namespace

// Works in three stages: flattens Bullet's manifolds into raw_, sorts and groups raw_ into
// currPairs_, then merges currPairs_ with prevPairs_ into events_. No handler runs here;
// dispatchContacts delivers the events afterwards.
void Backend::collectContacts() {
    raw_.clear();
    contactStore_.clear();
    currPairs_.clear();
    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!tagOf(o0) || !tagOf(o1)) continue;
        // A solid pair needs at least one dynamic body. Static against kinematic is reported when
        // a trigger is involved, otherwise not.
        bool solidPairAllowed = simulatedBody(o0) || simulatedBody(o1);
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // Bullet keeps points whose surfaces are slightly apart. A gap of 0.005 passes as
            // contact with positive separation, a gap of 0.015 does not.
            if (p.getDistance() > kContactOffset) continue;
            // The collider is looked up per point, since one body can carry several; a single
            // manifold may therefore feed several pairs.
            Collider* c0 = resolve(o0, p.m_index0);
            Collider* c1 = resolve(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = isTriggerNow(*c0) || isTriggerNow(*c1);
            if (!trigger && !solidPairAllowed) continue;
            RawContact r;
            r.trigger = trigger;
            Vec3 normal = toVec(p.m_normalWorldOnB);  // from o1 towards o0
            r.cp.point = toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * btScalar(0.5));
            r.cp.separation = float(p.getDistance());
            // The lower id becomes side a, so a pair has the same key whichever way Bullet orders
            // it. With ids 7 on o0 and 3 on o1, a is 3 and b is 7, and the normal is negated to
            // keep pointing from b towards a.
            if (c0->instanceId() < c1->instanceId()) {
                r.a = c0, r.b = c1, r.cp.normal = normal;
            } else {
                r.a = c1, r.b = c0, r.cp.normal = -normal;
            }
            r.idA = r.a->instanceId();
            r.idB = r.b->instanceId();
            r.cp.thisCollider = r.a;
            r.cp.otherCollider = r.b;
            raw_.push_back(r);
        }
    }
    // Brings the points of one pair together even when they come from different manifolds, and
    // gives currPairs_ the ascending order the merge below relies on.
    std::sort(raw_.begin(), raw_.end(),
              [](const RawContact& x, const RawContact& y) { return keyOf(x) < keyOf(y); });
    for (std::size_t i = 0; i < raw_.size();) {
        const RawContact& first = raw_[i];
        PairEntry e;
        e.idA = first.idA;
        e.idB = first.idB;
        e.trigger = first.trigger;
        e.a = first.a;
        e.b = first.b;
        // Each pair owns a run of contactStore_. A solid pair with 3 points, a trigger pair and a
        // solid pair with 2 get starts 0, 3, 3 and counts 3, 0, 2.
        e.firstContact = std::uint32_t(contactStore_.size());
        std::size_t j = i;
        for (; j < raw_.size() && keyOf(raw_[j]) == keyOf(first); ++j)
            if (!first.trigger) contactStore_.push_back(raw_[j].cp);
        e.contactCount = std::uint32_t(contactStore_.size()) - e.firstContact;
        if (!first.trigger) e.relVel = velocityOf(*first.b) - velocityOf(*first.a);
        currPairs_.push_back(e);
        i = j;
    }

    events_.clear();
    // Walks two sorted lists side by side. Last step's (1,2), (1,5) against this step's (1,5),
    // (3,4), all of one kind, give exit, stay, enter.
    std::size_t i = 0, j = 0;
    auto exitOf = [&](const PairEntry& p) {
        // A dropped pair leaves silently. The -1 stands for no entry in currPairs_, so exits carry
        // no contact points.
        if (!p.dropped) events_.push_back({ContactPhase::Exit, p.trigger, p.a, p.b, -1});
    };
    while (i < prevPairs_.size() || j < currPairs_.size()) {
        if (j == currPairs_.size() ||
            (i < prevPairs_.size() && keyOf(prevPairs_[i]) < keyOf(currPairs_[j]))) {
            exitOf(prevPairs_[i++]);
        } else if (i == prevPairs_.size() || keyOf(currPairs_[j]) < keyOf(prevPairs_[i])) {
            events_.push_back(
                {ContactPhase::Enter, currPairs_[j].trigger, currPairs_[j].a, currPairs_[j].b, int(j)});
            ++j;
        } else {
            // A pair dropped earlier but still touching starts over with an enter.
            ContactPhase phase = prevPairs_[i].dropped ? ContactPhase::Enter : ContactPhase::Stay;
            events_.push_back({phase, currPairs_[j].trigger, currPairs_[j].a, currPairs_[j].b, int(j)});
            ++i, ++j;
        }
    }
}

// With exitOnTriggerSwitch on, nothing is marked here: the changed key makes the next merge raise
// the exit by itself.
void Backend::triggerSwitched(Collider& c, bool wasTrigger) {
    if (!exitOnTriggerSwitch) {
        // The contacts of the old kind are forgotten: no exit now, an enter if they come back.
        std::uint64_t id = c.instanceId();
        // During dispatch currPairs_ is about to become the next step's prevPairs_, so the mark
        // has to go there to be seen by the next merge.
        for (PairEntry& p : dispatching_ ? currPairs_ : prevPairs_) {
            if (p.idA != id && p.idB != id) continue;
            Collider* other = (p.idA == id ? p.b : p.a).get();
            // A pair is a trigger pair if either side is. When a solid c becomes a trigger, its
            // solid pairs are dropped, but pairs already triggers through the other side go on.
            bool kindAfter = !wasTrigger || (other && isTriggerNow(*other));
            if (p.trigger != kindAfter) p.dropped = true;
        }
    }
    colliderChanged(c);
}

void Backend::dispatchContacts() {
    dispatching_ = true;
    for (const ContactEvent& e : events_) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (e.phase != ContactPhase::Exit) {
            // An earlier handler of this step may have ended the contact already.
            bool valid = a && b && registered(*a) && registered(*b) &&
                         e.trigger == (isTriggerNow(*a) || isTriggerNow(*b));
            if (!valid) {
                // An enter nobody heard must not be followed by an exit. A skipped stay is left
                // unmarked, because its enter was delivered and its exit is still due.
                if (e.phase == ContactPhase::Enter) currPairs_[std::size_t(e.entry)].dropped = true;
                continue;
            }
        }
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            // Only self must still be registered. The other collider just has to exist, so the
            // remaining side hears the exit when its partner was disabled.
            if (!self || !other || !registered(*self)) continue;  // a collider that left hears nothing
            Node* selfNode = self->node();
            Rigidbody* body = bodyOf(*self);
            // Null when the body sits on the collider's own node, whose components would otherwise
            // be called twice.
            Node* bodyNode = body && body->node() != selfNode ? body->node() : nullptr;
            if (e.trigger) {
                auto call = [&](Component& c) {
                    if (e.phase == ContactPhase::Enter)
                        c.onTriggerEnter(*other);
                    else if (e.phase == ContactPhase::Stay)
                        c.onTriggerStay(*other);
                    else
                        c.onTriggerExit(*other);
                };
                forComponents(selfNode, call);
                forComponents(bodyNode, call);
                continue;
            }
            Collision& col = scratch_;
            col.collider = other;
            col.node = other->node();
            col.rigidbody = bodyOf(*other);
            col.contacts.clear();
            col.relativeVelocity = Vec3(0.0f);
            if (e.phase != ContactPhase::Exit) {
                const PairEntry& p = currPairs_[std::size_t(e.entry)];
                for (std::uint32_t k = 0; k < p.contactCount; ++k) {
                    ContactPoint cp = contactStore_[p.firstContact + k];
                    // Points are stored as side a sees them, so side b gets the normal and the
                    // collider pair turned round.
                    if (side == 1) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
                    col.contacts.push_back(cp);
                }
                col.relativeVelocity = side == 0 ? p.relVel : -p.relVel;
            }
            auto call = [&](Component& c) {
                if (e.phase == ContactPhase::Enter)
                    c.onCollisionEnter(col);
                else if (e.phase == ContactPhase::Stay)
                    c.onCollisionStay(col);
                else
                    c.onCollisionExit(col);
            };
            forComponents(selfNode, call);
            forComponents(bodyNode, call);
        }
    }
    dispatching_ = false;
    // This step's pairs, with the drops marked during dispatch, become the base for the next
    // comparison.
    std::swap(prevPairs_, currPairs_);
}

}  // namespace th::physics_detail
