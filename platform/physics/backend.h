#pragma once
// Private to the physics module: the Bullet side of PhysicsWorld and the simulation state of the
// components. Nothing outside platform/physics includes this.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace th {
class World;
}

namespace th::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) {
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}
inline btTransform toBt(Vec3 p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

// Broadphase groups. Which pairs are tested at all (maskOf): no static-static pairs,
// movers meet only bodies and triggers (walls stop them through sweeps).
enum Group : int {
    kStaticSolid = 1,
    kStaticTrigger = 2,
    kDynamic = 4,
    kKinematic = 8,
    kMoverGroup = 16,
    kRidingTrigger = 32,  // a trigger collider carried by a body
};
int maskOf(int group);

enum class ObjectKind : std::uint8_t { Static, RidingTrigger, Body, Mover };

// Set as the user pointer of every Bullet object we own.
struct ObjectTag {
    ObjectKind kind = ObjectKind::Static;
    Collider* collider = nullptr;  // null for a body: its colliders are found by compound child index
    Rigidbody* body = nullptr;     // the owning body, for bodies and riding triggers
};

struct ColliderSlot {
    std::size_t index = 0;  // in Backend::colliders_
    ObjectTag tag;
    std::unique_ptr<btCollisionShape> shape;
    Vec3 builtScale{1.0f};
    std::unique_ptr<btCollisionObject> object;     // own object: static, or a trigger riding on a body
    Rigidbody* body = nullptr;                     // set while part of a body (solid or riding trigger)
    btTransform rel = btTransform::getIdentity();  // pose in the body's frame
    std::uint64_t poseVersion = 0;
    bool pending = false;  // waiting to be (re)built at the next flush
    bool trigger = false;  // the kind the simulation sees
};

struct BodySlot {
    std::size_t index = 0;  // in Backend::bodies_
    ObjectTag tag;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    std::vector<Collider*> solids;                           // compound children, in child order
    std::vector<Collider*> triggers;                         // riding triggers
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // still in the compound until it is rebuilt
    std::uint64_t poseVersion = 0;
    Vec3 prevPos{0.0f}, currPos{0.0f};
    Quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
    Vec3 drawnPos{0.0f};  // the pose last written to the object
    Quat drawnRot{1, 0, 0, 0};
    bool drawnShown = false;       // the object shows exactly drawnPos and drawnRot
    Vec3 stepStartVelocity{0.0f};  // before the solver: what contacts report
    double dampingDt = -1;         // the step the damping factors were computed for
    bool queued = false;           // in Backend::dirtyBodies_: compound to rebuild
    bool inWorld = false;
};

struct MoverHitRecord {
    Ref<Collider> collider;
    std::uint64_t id = 0;
    Vec3 point{0.0f}, normal{0.0f};
    float moveLength = 0;
};

struct MoverSlot {
    std::size_t index = 0;  // in Backend::movers_
    ObjectTag tag;
    std::unique_ptr<btCapsuleShape> bodyShape;   // what bodies and triggers meet: grown by the skin
    std::unique_ptr<btCapsuleShape> sweepShape;  // what moves are swept with
    std::unique_ptr<btRigidBody> rb;             // kinematic
    btCollisionObject probe;                     // the bare capsule, for overlap tests
    Vec3 builtScale{0.0f};
    float builtRadius = 0, builtHeight = 0, builtSkin = 0;
    float capRadius = 0, capHalfLength = 0;  // scaled, of the bare capsule (half length without caps)
    std::uint64_t poseVersion = 0;
    std::vector<MoverHitRecord> hits;  // of the move in progress
    bool built = false;
    // Drawing between steps (CharacterMover::interpolate): where the object stood after each of the
    // last two steps, and the in-between position written for drawing while `drawn` is set.
    Vec3 prevPos{0.0f}, currPos{0.0f}, drawnPos{0.0f};
    bool tracked = false;
    bool drawn = false;
};

// One pair of colliders in contact during a step; a is the one with the lower instance id.
struct PairEntry {
    std::uint64_t idA = 0, idB = 0;
    bool trigger = false;
    Ref<Collider> a, b;
    std::uint32_t firstContact = 0, contactCount = 0;  // in Backend::contactStore_, as seen from a
    Vec3 relVel{0.0f};                                 // b's velocity minus a's
    bool dropped = false;  // forgotten: no exit for it, and the next step treats it as new
};

struct RawContact {
    std::uint64_t idA = 0, idB = 0;
    bool trigger = false;
    Collider* a = nullptr;
    Collider* b = nullptr;
    ContactPoint cp;  // as seen from a
};

enum class ContactPhase : std::uint8_t { Enter, Stay, Exit };

struct ContactEvent {
    ContactPhase phase = ContactPhase::Enter;
    bool trigger = false;
    Ref<Collider> a, b;
    int entry = -1;  // in currPairs_ for enter and stay
};

class Backend {
public:
    explicit Backend(World& world);
    ~Backend();

    World& world;
    bool exitOnTriggerSwitch = true;

    // Registration, called by the components as they enter or leave the simulation.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);  // trigger flag, centre or shape fields
    void triggerSwitched(Collider& c, bool wasTrigger);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void bodyRebuild(Rigidbody& b);      // kinematic flag and anything else that needs a new body
    void applyBodyParams(Rigidbody& b);  // mass, drag, gravity, constraints, detection, interpolation
    void addMover(CharacterMover& m);
    void removeMover(CharacterMover& m);
    void moverChanged(CharacterMover& m);  // dimensions or skin

    // Registers the components that were already live when the service arrived.
    void adoptLive();
    // Builds what was registered or changed since the last call; cheap when nothing was.
    void flush();
    void syncTransforms();
    void step(double dt, double alpha);
    void fixedStep();         // the Phase::Physics hook
    void interpolateFrame();  // the Phase::Input hook: poses drawn between steps
    // Movers drawn between steps: settle puts the object back where it stands (or takes a move made
    // by game code as a jump), track records a step's result, drawMover writes the in-between pose.
    void settleMover(CharacterMover& m, bool seeJumps);
    void trackMovers(double alpha);
    void drawMover(CharacterMover& m, double alpha);

    CollisionFlags move(CharacterMover& m, Vec3 displacement);

    // Queries (queries.cpp).
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 dir, float maxDistance, std::uint32_t mask,
                                      QueryTriggers triggers, const Node* ignore);
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance,
                                         std::uint32_t mask, QueryTriggers triggers, const Node* ignore);
    void overlapSphere(Vec3 center, float radius, std::vector<Collider*>& out, std::uint32_t mask,
                       QueryTriggers triggers);

    // Helpers shared by the parts.
    static ObjectTag* tagOf(const btCollisionObject* o) {
        return static_cast<ObjectTag*>(o->getUserPointer());
    }
    static Collider* resolve(const btCollisionObject* o, int childIndex);
    static bool isTriggerNow(const Collider& c);
    static Rigidbody* bodyOf(const Collider& c);
    static bool registered(const Collider& c) { return c.backend_ != nullptr; }
    Vec3 velocityOf(const Collider& c) const;

    Vec3 gravity() const { return gravity_; }
    void setGravity(Vec3 g);

private:
    // backend.cpp
    void buildCollider(Collider& c);
    void unbuildCollider(Collider& c);
    void queueCollider(Collider& c);
    void queueBody(Rigidbody& b);
    void rebuildBody(Rigidbody& b);
    void releaseBody(Rigidbody& b);
    void buildMover(CharacterMover& m);
    void requeueCollidersOf(Rigidbody& b);
    Rigidbody* findBodyFor(const Collider& c) const;
    btTransform relativePose(const Collider& c, const Node& bodyNode) const;
    btTransform worldPose(const Collider& c) const;
    void addObject(btCollisionObject& o, int group);
    void wakeAround(const btCollisionObject& o);

    // simulate.cpp
    void syncStatic(Collider& c);
    void syncBodyParts(Rigidbody& b, bool bodyMoved);
    void syncBody(Rigidbody& b);
    void syncMover(CharacterMover& m);
    void readBack(Rigidbody& b, double alpha);
    void writePose(Rigidbody& b, double alpha);
    void updateDamping(Rigidbody& b, double dt);

    // contacts.cpp
    void collectContacts();
    void dispatchContacts();

    // mover.cpp
    struct Sweep;
    struct MoverPass;
    bool sweepCapsule(MoverSlot& s, const Node& owner, const btVector3& from, const btVector3& dir,
                      float length, Sweep& out);
    void depenetrate(MoverSlot& s, const Node& owner, btVector3& pos);
    void recordHit(MoverSlot& s, const Sweep& h, float moveLength);
    void sidePass(MoverPass& mp, const btVector3& motion);
    void downPass(MoverPass& mp, float distance);
    bool standable(MoverPass& mp, const Sweep& hit);
    void runPasses(MoverPass& mp, const btVector3& horizontal, float vertical, float stepUp);
    void placeMover(MoverSlot& s, const btVector3& center, bool teleport);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btOverlapFilterCallback> filter_;  // outlives the world that calls it
    std::unique_ptr<btDiscreteDynamicsWorld> dyn_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};

    std::vector<Collider*> colliders_;  // registered, movers excepted
    std::vector<Rigidbody*> bodies_;
    std::vector<CharacterMover*> movers_;
    std::vector<Ref<Collider>> pendingColliders_;
    std::vector<Ref<Rigidbody>> dirtyBodies_;
    bool structureDirty_ = false;
    std::vector<Collider*> rescaled_;  // found by a sync, rebuilt after it

    // Contacts of the last step and this one, sorted by key (contacts.cpp).
    std::vector<PairEntry> prevPairs_, currPairs_;
    std::vector<RawContact> raw_;
    std::vector<ContactPoint> contactStore_;
    std::vector<ContactEvent> events_;
    Collision scratch_;
    bool inStep_ = false;
    bool dispatching_ = false;
    std::vector<MoverHitRecord> hitBuffer_;  // hits being delivered
    bool deliveringHits_ = false;
};

}  // namespace th::physics_detail
