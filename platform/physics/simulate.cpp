// The fixed step: objects moved by game code move their colliders, Bullet steps, body poses go back to
// their objects, contact events go out.
#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/physics/backend.h"

namespace th::physics_detail {

namespace {

bool samePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(a.getRotation().dot(b.getRotation())) > 1 - 1e-7f;
}

// Bullet damps by v *= (1 - d)^dt; this d gives v *= 1 / (1 + drag * dt) for the step, and stays finite
// for any drag (a huge drag just stops the body).
btScalar dampingFor(double drag, double dt) {
    drag = std::max(0.0, drag);
    double keep = 1.0 / (1.0 + drag * dt);
    return btScalar(std::clamp(1.0 - std::pow(keep, 1.0 / dt), 0.0, 1.0));
}

}  // namespace

void Backend::syncTransforms() {
    flush();
    rescaled_.clear();
    for (Collider* c : colliders_)
        if (c->slot_->object && !c->slot_->body) syncStatic(*c);
    for (Rigidbody* b : bodies_) syncBody(*b);
    for (CharacterMover* m : movers_) syncMover(*m);
    for (Collider* c : rescaled_)
        if (c->backend_ == this && c->slot_) colliderChanged(*c);
    flush();
}

void Backend::syncStatic(Collider& c) {
    ColliderSlot& s = *c.slot_;
    Node& n = *c.node();
    std::uint64_t pv = n.poseVersion();
    if (pv == s.poseVersion) return;
    s.poseVersion = pv;
    if (n.lossyScale() != s.builtScale) {
        rescaled_.push_back(&c);
        return;
    }
    s.object->setWorldTransform(worldPose(c));
    dyn_->updateSingleAabb(s.object.get());
    wakeAround(*s.object);
}

void Backend::syncBody(Rigidbody& b) {
    BodySlot& s = *b.slot_;
    if (!s.rb) return;
    Node& n = *b.node();
    std::uint64_t pv = n.poseVersion();
    bool moved = pv != s.poseVersion;
    if (moved) {
        // Game code placed the object: the body follows. A kinematic body keeps its last pose as the
        // start of this step's motion, so what it pushes gets its speed. A write of only the rotation
        // (or only the position) of a body drawn behind its simulation keeps the other half simulated.
        s.poseVersion = pv;
        Vec3 pos = n.position();
        Quat rot = n.rotation();
        if (!b.isKinematic) {
            if (glm::dot(pos - s.drawnPos, pos - s.drawnPos) < 1e-10f) pos = s.currPos;
            if (std::abs(glm::dot(rot, s.drawnRot)) > 1 - 1e-7f) rot = s.currRot;
        }
        btTransform pose = toBt(pos, rot);
        s.rb->setWorldTransform(pose);
        if (!b.isKinematic) {
            s.rb->setInterpolationWorldTransform(pose);
            s.rb->activate(true);
        }
        s.prevPos = s.currPos = s.drawnPos = pos;
        s.prevRot = s.currRot = s.drawnRot = rot;
        s.drawnShown = false;  // the object may still show the game's half of the pose
        dyn_->updateSingleAabb(s.rb.get());
        wakeAround(*s.rb);
    }
    syncBodyParts(b, moved);
}

void Backend::syncBodyParts(Rigidbody& b, bool bodyMoved) {
    BodySlot& s = *b.slot_;
    Node& bodyNode = *b.node();
    bool partsMoved = false;
    auto check = [&](Collider& c, int childIndex) {
        ColliderSlot& cs = *c.slot_;
        Node& cn = *c.node();
        std::uint64_t pv = cn.poseVersion();
        if (pv == cs.poseVersion) return;
        cs.poseVersion = pv;
        if (cn.lossyScale() != cs.builtScale) {
            rescaled_.push_back(&c);
            return;
        }
        if (&cn == &bodyNode) return;  // fixed in the body's frame
        btTransform rel = relativePose(c, bodyNode);
        if (samePose(rel, cs.rel)) return;
        cs.rel = rel;
        if (childIndex >= 0) {
            s.compound->updateChildTransform(childIndex, rel, true);
            partsMoved = true;
        } else {
            bodyMoved = true;
        }
    };
    for (std::size_t i = 0; i < s.solids.size(); ++i) check(*s.solids[i], int(i));
    for (Collider* c : s.triggers) check(*c, -1);
    if (partsMoved) dyn_->updateSingleAabb(s.rb.get());
    if (bodyMoved || b.isKinematic) {
        const btTransform& pose = s.rb->getWorldTransform();
        for (Collider* c : s.triggers) {
            btCollisionObject& o = *c->slot_->object;
            o.setWorldTransform(pose * c->slot_->rel);
            dyn_->updateSingleAabb(&o);
        }
    }
}

void Backend::syncMover(CharacterMover& m) {
    MoverSlot& s = *m.moverSlot_;
    if (!s.built) return;
    if (m.radius != s.builtRadius || m.height != s.builtHeight || m.skinWidth != s.builtSkin) {
        moverChanged(m);
        return;
    }
    Node& n = *m.node();
    std::uint64_t pv = n.poseVersion();
    if (pv == s.poseVersion) return;
    s.poseVersion = pv;
    if (n.lossyScale() != s.builtScale) {
        moverChanged(m);
        return;
    }
    placeMover(s, toBt(n.transformPoint(m.center)), true);
}

void Backend::updateDamping(Rigidbody& b, double dt) {
    BodySlot& s = *b.slot_;
    if (s.dampingDt == dt) return;
    s.dampingDt = dt;
    s.rb->setDamping(dampingFor(b.drag, dt), dampingFor(b.angularDrag, dt));
}

void Backend::step(double dt, double alpha) {
    if (inStep_ || !(dt > 0)) return;
    inStep_ = true;
    syncTransforms();
    for (Rigidbody* b : bodies_) {
        BodySlot& s = *b->slot_;
        if (!s.rb) continue;
        if (!b->isKinematic) updateDamping(*b, dt);
        s.stepStartVelocity = toVec(s.rb->getLinearVelocity());
    }
    dyn_->stepSimulation(btScalar(dt), 0);
    for (Rigidbody* b : bodies_) readBack(*b, alpha);
    collectContacts();
    dispatchContacts();
    inStep_ = false;
}

void Backend::fixedStep() {
    const Time& t = world.time();
    double alpha =
        t.fixedDeltaTime > 0 ? std::clamp((t.time - t.fixedTime) / t.fixedDeltaTime, 0.0, 1.0) : 1.0;
    step(t.fixedDeltaTime, alpha);
    trackMovers(alpha);
}

void Backend::settleMover(CharacterMover& m, bool seeJumps) {
    MoverSlot& s = *m.moverSlot_;
    Node& n = *m.node();
    if (s.drawn && n.position() == s.drawnPos) {
        n.setPosition(s.currPos);
        s.poseVersion = n.poseVersion();  // the capsule never left that place
    } else if (seeJumps && s.tracked && n.position() != s.currPos) {
        s.prevPos = s.currPos = n.position();  // moved by game code: a jump, not a glide
    }
    s.drawn = false;
}

void Backend::trackMovers(double alpha) {
    for (CharacterMover* m : movers_) {
        MoverSlot& s = *m->moverSlot_;
        if (!m->interpolate || !s.built) {
            s.tracked = s.drawn = false;
            continue;
        }
        Vec3 p = m->node()->position();
        s.prevPos = s.tracked ? s.currPos : p;
        s.currPos = p;
        s.tracked = true;
        drawMover(*m, alpha);
    }
}

void Backend::drawMover(CharacterMover& m, double alpha) {
    MoverSlot& s = *m.moverSlot_;
    if (alpha >= 1 - 1e-6 || s.prevPos == s.currPos) return;
    Node& n = *m.node();
    s.drawnPos = glm::mix(s.prevPos, s.currPos, float(std::max(alpha, 0.0)));
    n.setPosition(s.drawnPos);
    s.poseVersion = n.poseVersion();  // the capsule stays where it stands
    s.drawn = true;
}

void Backend::readBack(Rigidbody& b, double alpha) {
    BodySlot& s = *b.slot_;
    if (!s.rb || b.isKinematic) return;
    if (!s.rb->isActive()) {
        if (s.prevPos != s.currPos || s.prevRot != s.currRot) {
            s.prevPos = s.currPos;
            s.prevRot = s.currRot;
            writePose(b, 1);
        }
        return;
    }
    btTransform pose = s.rb->getWorldTransform();
    Vec3 pos = toVec(pose.getOrigin());
    Quat rot = toQuat(pose.getRotation());
    // Frozen axes stay exactly where they were, whatever the solver did.
    int c = b.constraints;
    bool fixed = false;
    btVector3 v = s.rb->getLinearVelocity();
    for (int i = 0; i < 3; ++i)
        if (c & (Rigidbody::FreezePositionX << i)) {
            pos[i] = s.currPos[i];
            v[i] = 0;
            fixed = true;
        }
    if ((c & Rigidbody::FreezeRotation) == Rigidbody::FreezeRotation) {
        rot = s.currRot;
        s.rb->setAngularVelocity(btVector3(0, 0, 0));
        fixed = true;
    }
    if (fixed) {
        pose = toBt(pos, rot);
        s.rb->setWorldTransform(pose);
        s.rb->setInterpolationWorldTransform(pose);
        s.rb->setLinearVelocity(v);
    }
    dyn_->updateSingleAabb(s.rb.get());  // queries before the next step see the new pose
    s.prevPos = s.currPos;
    s.prevRot = s.currRot;
    s.currPos = pos;
    s.currRot = rot;
    for (Collider* t : s.triggers) {
        btCollisionObject& o = *t->slot_->object;
        o.setWorldTransform(pose * t->slot_->rel);
        dyn_->updateSingleAabb(&o);
    }
    writePose(b, alpha);
}

void Backend::writePose(Rigidbody& b, double alpha) {
    BodySlot& s = *b.slot_;
    Node& n = *b.node();
    if (n.poseVersion() != s.poseVersion) return;  // game code moved it: that wins at the next step
    float a = b.interpolation == Rigidbody::Interpolate ? float(std::clamp(alpha, 0.0, 1.0)) : 1.0f;
    Vec3 pos = a >= 1 ? s.currPos : glm::mix(s.prevPos, s.currPos, a);
    Quat rot = a >= 1 ? s.currRot : glm::slerp(s.prevRot, s.currRot, a);
    // A body at rest (awake or not) leaves its object alone, so nothing downstream sees it move.
    if (s.drawnShown && pos == s.drawnPos && rot == s.drawnRot) return;
    // Nor does the solver's creep of a resting body (well under a micrometre a step): below its sleep
    // thresholds and within a tenth of a millimetre and a twentieth of a degree of what is shown.
    if (s.drawnShown && s.rb->getLinearVelocity().length() < s.rb->getLinearSleepingThreshold() &&
        s.rb->getAngularVelocity().length() < s.rb->getAngularSleepingThreshold() &&
        glm::dot(pos - s.drawnPos, pos - s.drawnPos) < 1e-8f &&
        std::abs(glm::dot(rot, s.drawnRot)) > 1 - 1e-7f)
        return;
    s.drawnPos = pos;
    s.drawnRot = rot;
    n.setPosition(s.drawnPos);
    n.setRotation(s.drawnRot);
    s.poseVersion = n.poseVersion();
    s.drawnShown = true;
}

void Backend::interpolateFrame() {
    const Time& t = world.time();
    for (CharacterMover* m : movers_)
        if (m->moverSlot_->tracked) settleMover(*m, true);
    if (t.fixedDeltaTime <= 0) return;
    double alpha = (t.time - t.fixedTime) / t.fixedDeltaTime;
    if (alpha >= 1 - 1e-6) return;  // steps run this frame and place the bodies themselves
    // No step this frame: the movers are drawn further along between the same two steps.
    for (CharacterMover* m : movers_)
        if (m->moverSlot_->tracked && m->interpolate) drawMover(*m, alpha);
    for (Rigidbody* b : bodies_) {
        BodySlot& s = *b->slot_;
        if (b->interpolation != Rigidbody::Interpolate || !s.rb || b->isKinematic) continue;
        if (s.prevPos == s.currPos && s.prevRot == s.currRot) continue;
        writePose(*b, std::max(alpha, 0.0));
    }
}

}  // namespace th::physics_detail
