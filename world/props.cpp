/*
 * Steers a bucket while it is being placed, turns objects at a steady rate and swaps two eye
 * children to blink. For the bucket, a floor collision raises a flag; each update then moves the
 * body and waits for the controller's click, which ends the placing. The tools panel, the placing
 * bucket and the static casting flag are shared with the controller and handed back on that click.
 */
#include "world/props.h"

#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "world/look_input.h"
#include "world/world_helpers.h"

namespace game {

// ---- BucketScript ----

void BucketScript::start() {
    rayCaster = findController(world());
    // Looked up after the controller, which is the fallback when there is no main camera.
    camTransform = findMainCameraNode(world(), rayCaster.get());
}

void BucketScript::onEnable() {
    if (auto* rb = node()->getComponent<th::Rigidbody>()) {
        // Added to the constraints already set, so the others survive while the bucket is kept
        // from tipping.
        rb->setConstraints(rb->constraints | th::Rigidbody::FreezeRotation);
        rb->setUseGravity(true);
    }
}

void BucketScript::onCollisionEnter(const th::Collision& c) {
    if (justBought && c.node && c.node->compareTag("Floor")) Detected = true;
}

void BucketScript::update() {
    if (!Detected) return;
    rayCastSript* c = rayCaster.get();
    if (c) {
        show(c->toolsPanel, false);
        c->placingBucket = node();
    }
    rayCastSript::is_Casting = false;
    Move();
    if (c && c->click) {
        rayCastSript::is_Casting = true;
        Detected = false;
        justBought = false;
        c->placingBucket = nullptr;
        // Uses up the tap, so an item's lateUpdate in the same frame cannot take it as a pick-up.
        c->click = false;
        show(c->toolsPanel, true);
        show(c->instructionPanel, false);
    }
}

// Replaces the whole velocity, vertical part included, so a zero look rotation halts the bucket.
void BucketScript::Move() {
    if (auto* rb = node()->getComponent<th::Rigidbody>())
        rb->setVelocity(steeringVelocity(camTransform.get(), lookRotation(), kSteerSpeed));
}

TH_DEFINE_TYPE(BucketScript) {
    t.field("camTransform", &BucketScript::camTransform);
    t.field("rayCaster", &BucketScript::rayCaster);
    t.field("Detected", &BucketScript::Detected);
    t.field("justBought", &BucketScript::justBought);
    t.method("Move", &BucketScript::Move);
}

// ---- Rotate ----

void Rotate::start() { angle = node()->euler(); }

void Rotate::update() {
    angle.y += float(world().time().deltaTime) * kDegreesPerSecond;
    // One subtraction is enough while a frame adds less than a full turn: 359 plus 2 degrees (a
    // 0.02 s frame) wraps from 361 to 1.
    if (angle.y >= 360) angle.y -= 360;  // stays exact over a long run
    node()->setEuler(angle);
}

TH_DEFINE_TYPE(Rotate) { t.field("angle", &Rotate::angle); }

// ---- EyeBlinking ----

void EyeBlinking::start() {
    invokeRepeating("Blinking", kFirstBlink, th::Random::range(kMinInterval, kMaxInterval));
}

void EyeBlinking::Blinking() {
    // Tested on each repeat, so a call arriving after onDisable starts no new blink.
    if (canBlink) startRoutine(Eye_Blinking());
}

th::Routine EyeBlinking::Eye_Blinking() {
    setShut(true);
    // Far shorter than the smallest interval of 3 s, so one blink ends before the next begins.
    co_await th::seconds(kShutTime);
    setShut(false);
}

void EyeBlinking::setShut(bool shut) {
    if (Node* open = node()->child(0)) open->setActive(!shut);
    if (Node* closed = node()->child(1)) closed->setActive(shut);
}

void EyeBlinking::onDisable() {
    canBlink = false;
    // Hidden in the middle of a blink, the routine stops: open the eyes, so they do not stay shut.
    setShut(false);
}

TH_DEFINE_TYPE(EyeBlinking) {
    t.field("canBlink", &EyeBlinking::canBlink);
    t.method("Blinking", &EyeBlinking::Blinking);
    t.method("Eye_Blinking", &EyeBlinking::Eye_Blinking);
}

}  // namespace game
