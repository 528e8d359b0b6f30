#include "game/tool_motion.h"

#include <algorithm>
#include <cmath>

#include "game/ray_cast_sript.h"
#include "platform/render/particle_system.h"

namespace game {

TH_DEFINE_TYPE(ToolMotion) { t.field("reduceMotion", &ToolMotion::reduceMotion); }

namespace {

using th::Node;
using th::Quat;
using th::Vec3;

constexpr float kPi = 3.14159265f;
constexpr float kArc = 0.15f;         // how far the bag's flight bows up over the straight line
constexpr float kSweep = 0.18f;       // the mop head's swing to each side of the patch's centre
constexpr double kScrubPeriod = 0.6;  // one swing there and back
constexpr float kStrandLift = 0.07f;  // the head's top above the surface, so the strands touch it

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The shortest turn that takes direction a to direction b (both unit length).
Quat turnBetween(Vec3 a, Vec3 b) {
    float d = glm::dot(a, b);
    if (d < -0.9999f) {  // opposite: half a turn about any axis across a
        Vec3 axis = glm::cross(a, std::abs(a.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0));
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 c = glm::cross(a, b);
    return glm::normalize(Quat(1 + d, c.x, c.y, c.z));
}

// The right hand's toss, as offsets from its rest pose: up to the bag as it hops, then a swing over
// to the bin bag as it flies, then home.
struct HandKey {
    float t;
    Vec3 pos, euler;
};
constexpr HandKey kToss[] = {
    {0.0f, {0, 0, 0}, {0, 0, 0}},
    {0.22f, {-0.04f, 0.1f, 0.14f}, {-35, 0, 0}},
    {0.5f, {-0.03f, 0.08f, 0.12f}, {-25, 0, 0}},
    {0.85f, {-0.16f, 0.03f, 0.05f}, {10, -25, 0}},
    {1.3f, {0, 0, 0}, {0, 0, 0}},
};

// The left hand under the bin bag, from its rest.
constexpr Vec3 kHoldOffset{0.03f, -0.01f, 0.2f};
constexpr Vec3 kHoldEuler{0, 0, 160};

}  // namespace

ToolMotion::Rest ToolMotion::restOf(const th::Ref<Node>& n) {
    if (!n) return {};
    return {n->localPosition(), n->localRotation(), n->localScale()};
}

void ToolMotion::put(Node* n, const Rest& r) {
    if (!n) return;
    n->setLocalPosition(r.pos);
    n->setLocalRotation(r.rot);
    n->setLocalScale(r.scale);
}

void ToolMotion::build(rayCastSript& controller) {
    controller_ = &controller;
    if (Node* hands = controller.hands.get()) {
        hand_ = hands->findChild("Right Hand");
        holder_ = hands->findChild("Left Hand");
        sack_ = hands->findChild("Bin Bag");
    }
    if (Node* mop = controller.mop.get()) {
        pole_ = mop->findChild("Pole");
        stick_ = mop->findChild("Pole/Stick");
        head_ = mop->findChild("Pole/Mop Head");
    }
    // The mop reaches by lengthening its stick, which needs all three parts.
    if (!pole_ || !stick_ || !head_) pole_ = stick_ = head_ = nullptr;
    handRest_ = restOf(hand_);
    holderRest_ = restOf(holder_);
    sackRest_ = restOf(sack_);
    poleRest_ = restOf(pole_);
    stickRest_ = restOf(stick_);
    headRest_ = restOf(head_);
    if (Node* sack = sack_.get()) sack->setActive(false);

    // Dust from a bag as it goes: a pale burst all round.
    Node* puff = world().createNode("Trash Puff");
    auto* particles = puff->addComponent<th::ParticleSystem>();
    particles->count = 34;
    particles->lifetime = 0.7f;
    particles->color = {0.88f, 0.86f, 0.8f, 0.9f};
    particles->gravity = 0.4f;
    particles->spread = 180;
    puff_ = puff;
    puffParticles_ = particles;
    setEnabled(false);
}

void ToolMotion::switchOn() {
    if (!enabled()) setEnabled(true);
}

Vec3 ToolMotion::throwBag(Node* bag, Vec3 hopTop) {
    finishThrow();  // a toss still showing gives way to the new one
    bag_ = bag;
    throwStart_ = world().time().time;
    throwAge_ = 0;
    flightFrom_ = flightTo_ = hopTop;
    bagFlying_ = false;
    Node* sack = sack_.get();
    if (sack && !reduceMotion) {
        sack->setActive(true);
        sackShown_ = true;
        bagFlying_ = true;
        // The mouth as the sack will stand when the bag arrives, half a second from now.
        flightTo_ = sack->parent()->transformPoint(sackRest_.pos + Vec3(0, 0.06f, 0));
    }
    switchOn();
    stepThrow(0);
    return flightTo_;
}

void ToolMotion::bagGone(Node* bag) {
    if (bag) {
        if (Node* puff = puff_.get()) puff->setPosition(bag->position());
        if (auto* p = puffParticles_.get()) {
            // A small one in the sack's mouth at arm's length; a big one where a bag bursts.
            p->size = sackShown_ ? 0.04f : 0.15f;
            p->speed = sackShown_ ? 0.4f : 1.4f;
            p->play();
        }
    }
    if (sackShown_) gulpAge_ = 0;
    if (bag == bag_.get()) bag_ = nullptr;  // a bag tossed before it may land while this one flies
}

void ToolMotion::stepThrow(double seconds) {
    const float t = float(seconds);
    if (Node* hand = hand_.get()) {
        std::size_t k = 1;
        while (k + 1 < std::size(kToss) && t > kToss[k].t) ++k;
        const HandKey &a = kToss[k - 1], &b = kToss[k];
        float s = smooth((t - a.t) / (b.t - a.t));
        hand->setLocalPosition(handRest_.pos + glm::mix(a.pos, b.pos, s));
        hand->setLocalRotation(handRest_.rot * th::eulerToQuat(glm::mix(a.euler, b.euler, s)));
    }
    if (Node* sack = sack_.get(); sack && sackShown_) {
        // Up from below the view as the bag hops, held while it flies, down and away after the gulp.
        float drop = t < 0.25f ? 1 - smooth(t / 0.25f) : t > 1.15f ? smooth((t - 1.15f) / 0.35f) : 0;
        sack->setLocalPosition(sackRest_.pos - Vec3(0, 0.3f * drop, 0));
        float gulp = 1;
        if (gulpAge_ >= 0) gulp += 0.18f * std::sin(kPi * std::min(1.0f, float(gulpAge_) / 0.2f));
        sack->setLocalScale(sackRest_.scale * gulp);
        // The left hand comes up under the sack, palm up, and goes down with it.
        if (Node* holder = holder_.get()) {
            const float up = 1 - drop;
            holder->setLocalPosition(holderRest_.pos + kHoldOffset * up);
            holder->setLocalRotation(holderRest_.rot * th::eulerToQuat(kHoldEuler * up));
        }
    }
    // The flight's tween moves the bag straight to its end; the bow over that line goes on top.
    Node* bag = bag_.get();
    float s = (t - 0.5f) / 0.5f;
    if (bag && bagFlying_ && s > 0 && s < 1 && bag->activeSelf()) {
        Vec3 p = bag->position();
        p.y = glm::mix(flightFrom_.y, flightTo_.y, s) + kArc * 4 * s * (1 - s);
        bag->setPosition(p);
    }
}

void ToolMotion::finishThrow() {
    if (throwAge_ < 0) return;
    throwAge_ = gulpAge_ = -1;
    bag_ = nullptr;
    bagFlying_ = false;
    put(hand_.get(), handRest_);
    if (sackShown_) put(holder_.get(), holderRest_);
    if (Node* sack = sack_.get()) {
        put(sack, sackRest_);
        sack->setActive(false);
    }
    sackShown_ = false;
}

void ToolMotion::startWipe(Node* patch, Vec3 normal) {
    patch_ = patch;
    if (glm::dot(normal, normal) < 1e-6f) normal = {0, 1, 0};
    normal_ = glm::normalize(normal);
    if (wipe_ == Wipe::Idle) wipeAge_ = 0;
    wipe_ = Wipe::Reaching;
    switchOn();
}

void ToolMotion::endWipe() {
    patch_ = nullptr;
    if (wipe_ == Wipe::Reaching) wipe_ = Wipe::Returning;
}

void ToolMotion::finishWipe() {
    wipe_ = Wipe::Idle;
    reach_ = 0;
    patch_ = nullptr;
    put(pole_.get(), poleRest_);
    put(stick_.get(), stickRest_);
    put(head_.get(), headRest_);
}

void ToolMotion::stopAll() {
    finishThrow();
    finishWipe();
    setEnabled(false);
}

void ToolMotion::stepWipe(double dt) {
    wipeAge_ += dt;
    if (wipe_ == Wipe::Reaching) {
        reach_ = std::min(1.0f, reach_ + float(dt / kReachSeconds));
        Node* patch = patch_.get();
        Node* eye = controller_ ? controller_->node() : nullptr;
        if (patch && eye) {
            // Side to side across the line of sight, with a little back and forth: a scrub.
            Vec3 centre = patch->position();
            Vec3 across = glm::cross(normal_, eye->position() - centre);
            across = glm::dot(across, across) > 1e-8f ? glm::normalize(across) : eye->right();
            Vec3 along = glm::cross(across, normal_);
            const double phase = 2 * double(kPi) * wipeAge_ / kScrubPeriod;
            lastTarget_ = centre + across * (kSweep * float(std::sin(phase))) +
                          along * (0.04f * float(std::sin(2 * phase))) + normal_ * kStrandLift;
            lastNormal_ = normal_;
            lastAcross_ = across;
        }
    } else {
        reach_ -= float(dt / kBackSeconds);
        if (reach_ <= 0) {
            finishWipe();
            return;
        }
    }
    poseMop(reach_, lastTarget_, lastNormal_, lastAcross_);
}

// The pole turns at the grip from its rest towards the target and its stick grows to reach it; the
// head lies flat on the surface, broadside to the player. `reach` blends from rest (0) to there (1).
void ToolMotion::poseMop(float reach, Vec3 target, Vec3 normal, Vec3 across) {
    Node* pole = pole_.get();
    Node* stick = stick_.get();
    Node* head = head_.get();
    Node* mop = pole ? pole->parent() : nullptr;
    const float restLength = -headRest_.pos.y;
    if (!mop || !stick || !head || restLength <= 0) return;
    const float k = smooth(reach);
    Vec3 toTarget = mop->inverseTransformPoint(target) - poleRest_.pos;
    float length = glm::length(toTarget);
    if (length < 1e-4f) return;
    Vec3 restDir = poleRest_.rot * Vec3(0, -1, 0);
    Quat aimed = turnBetween(restDir, toTarget / length) * poleRest_.rot;
    pole->setLocalRotation(glm::normalize(glm::slerp(poleRest_.rot, aimed, k)));
    const float stretch = glm::mix(restLength, length, k) / restLength;
    stick->setLocalPosition(stickRest_.pos * stretch);
    stick->setLocalScale({stickRest_.scale.x, stickRest_.scale.y * stretch, stickRest_.scale.z});
    head->setLocalPosition(headRest_.pos * stretch);
    Quat flat = glm::quat_cast(glm::mat3(across, normal, glm::cross(across, normal)));
    Quat flatLocal = glm::inverse(pole->rotation()) * flat;
    head->setLocalRotation(glm::normalize(glm::slerp(headRest_.rot, flatLocal, k)));
}

void ToolMotion::lateUpdate() {
    if (throwAge_ >= 0) {
        throwAge_ = world().time().time - throwStart_;
        if (gulpAge_ >= 0) gulpAge_ += world().time().deltaTime;
        if (throwAge_ >= kThrowSeconds)
            finishThrow();
        else
            stepThrow(throwAge_);
    }
    if (wipe_ != Wipe::Idle) stepWipe(world().time().unscaledDeltaTime);
    if (idle()) setEnabled(false);
}

}  // namespace game
