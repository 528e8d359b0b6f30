#include "world/moveable_script.h"

#include <algorithm>

#include "game/controller_helpers.h"
#include "game/global_values.h"
#include "game/ray_cast_sript.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "world/look_input.h"
#include "world/world_helpers.h"

namespace game {

namespace {

constexpr const char* kChooseHands = "Choose HANDS to move the Item";
constexpr const char* kStartMoving = "Click to start moving the Item";
constexpr const char* kOccupiedText = "The Space is occupied";

bool isPlayerOrBucket(const th::Node* n) { return n && (n->compareTag("Player") || n->compareTag("Bucket")); }

// The carry hint (child 0 of the instruction panel) stands where the prompt does: the occupied
// message takes its place while shown.
void showCarryHint(const rayCastSript& c, bool on) {
    if (th::Node* hint = c.instructionPanel ? c.instructionPanel->child(0) : nullptr) hint->setActive(on);
}

// Fingers on the screen; on the desktop a held left mouse button is the one finger.
int pointersDown(const th::Input& input) {
    return input.touchCount() + (input.mouseHeld(th::MouseButton::Left) ? 1 : 0);
}

}  // namespace

moveableScript* carriedGhost(th::Node* n) {
    if (!n || !n->compareTag("moveableObj")) return nullptr;
    auto* m = n->getComponent<moveableScript>();
    return m && m->is_clone ? m : nullptr;
}

th::Material* moveableScript::material() const {
    if (th::MeshRenderer* r = renderer_.get()) return &r->material();
    return firstMaterial(node());
}

void moveableScript::ToggleTrigger(th::Node* target, bool value) {
    if (!target) return;
    for (auto* box : target->getComponents<th::BoxCollider>()) box->setTrigger(value);
}

bool moveableScript::hasSolidBoxes() const {
    for (auto* box : node()->getComponents<th::BoxCollider>())
        if (!box->isTrigger) return true;
    return false;
}

void moveableScript::start() {
    rayCaster = findController(world());
    camTransform = findMainCameraNode(world(), rayCaster.get());
    th::Node* n = node();
    renderer_ = n->getComponent<th::MeshRenderer>();
    if (!renderer_) renderer_ = n->getComponentInChildren<th::MeshRenderer>(false);
    if (!renderer_) renderer_ = n->getComponentInChildren<th::MeshRenderer>(true);
    setUpPhysics();
}

void moveableScript::setUpPhysics() {
    // A resting item is a trigger volume held in place; a ghost is a light solid body that slides over
    // the floor without rising or tipping. (Resting items need no separate "static" marking: their
    // frozen body never moves.)
    if (!is_clone) ToggleTrigger(node(), true);
    if (auto* rb = node()->getComponent<th::Rigidbody>()) {
        rb->setDrag(is_clone ? 0.0f : 1e13f);
        rb->setMass(is_clone ? 1.0f : 100.0f);
        rb->setConstraints(is_clone ? th::Rigidbody::FreezePositionY | th::Rigidbody::FreezeRotation
                                    : th::Rigidbody::FreezeAll);
        rb->setCollisionDetection(th::Rigidbody::Continuous);
        rb->setInterpolation(th::Rigidbody::Interpolate);
    }
    if (is_clone) paint(kFree, true);
}

void moveableScript::paint(th::Color c, bool force) {
    th::Material* first = material();
    if (!first || (first->color == c && !force)) return;
    first->color = c;
    // The state is the first material's colour; the rest of the ghost wears it too, so the whole
    // copy reads as free or occupied.
    for (auto* r : node()->getComponentsInChildren<th::MeshRenderer>(true))
        for (auto& m : r->materials()) m.color = c;
}

void moveableScript::setOccupied(th::Node& by, bool on) {
    std::erase_if(occupiedBy_, [&](const th::Ref<th::Node>& r) { return !r || (!on && r.get() == &by); });
    if (on && std::none_of(occupiedBy_.begin(), occupiedBy_.end(),
                           [&](const th::Ref<th::Node>& r) { return r.get() == &by; }))
        occupiedBy_.emplace_back(&by);
    paint(occupiedBy_.empty() ? kFree : kOccupied);
}

// ---- the item in view ----

void moveableScript::lateUpdate() {
    // After the frame's updates, so the flag the view ray set this frame is acted on in this frame.
    if (is_clone) detected = false;  // a ghost in view needs no prompt
    if (!detected) return;
    if (rayCastSript* c = rayCaster.get()) {
        if (!c->isHandActive()) {
            c->setPrompt(kChooseHands);
        } else {
            c->setPrompt(kStartMoving);
            if (c->click && !c->uiControlSelected()) pickUp();
        }
    }
    detected = false;
}

void moveableScript::pickUp() {
    rayCastSript& c = *rayCaster;
    c.click = false;
    rayCastSript::is_Casting = false;
    hidePrompt(c);
    th::Node* item = node();
    item->setActive(false);
    th::Node* copy = world().instantiate(*item, item->parent());
    cloneObj = copy;
    if (auto* ghost = copy->getComponent<moveableScript>()) {
        ghost->is_clone = true;
        ghost->detected = false;
        ghost->originalObj = item;
    }
    copy->setActive(true);
    ToggleTrigger(copy, false);
    show(c.toolsPanel, false);
    show(c.instructionPanel, true);
    showCarryHint(c, true);
    GlobalValues::cloneobject = copy;
    GlobalValues::originalObject = item;
}

// ---- the ghost ----

void moveableScript::update() {
    if (!is_clone) return;
    // With no finger or with two or more, the ghost keeps its last velocity.
    if (auto* input = world().service<th::Input>(); input && pointersDown(*input) == 1) MoveClone();
    rayCastSript* c = rayCaster.get();
    if (!c || (!c->click && c->isHandActive())) return;
    c->click = false;
    trySetDown();
}

void moveableScript::MoveClone() {
    auto* rb = node()->getComponent<th::Rigidbody>();
    if (!rb) return;
    rb->setVelocity(steeringVelocity(camTransform.get(), lookRotation(), kSteerSpeed));
}

void moveableScript::trySetDown() {
    th::Material* m = material();
    if (!m) return;
    rayCastSript& c = *rayCaster;
    if (m->color == kFree) {
        th::Node* item = liveNode(originalObj);
        if (item) {
            item->setPosition(node()->position());
            item->setRotation(node()->rotation());
        }
        rayCastSript::is_Casting = true;
        if (item) item->setActive(true);
        world().destroy(node());
        show(c.toolsPanel, true);
        show(c.instructionPanel, false);
        ToggleTrigger(item, true);
    } else if (m->color == kOccupied) {
        c.setPrompt(kOccupiedText);
        showCarryHint(c, false);
        startRoutine(FadeOut());
    }
}

th::Routine moveableScript::FadeOut() {
    co_await th::seconds(kMessageTime);
    if (rayCastSript* c = rayCaster.get()) {
        hidePrompt(*c);
        showCarryHint(*c, true);
    }
}

// ---- contacts ----

void moveableScript::onTriggerEnter(th::Collider& other) { onTriggerStay(other); }

void moveableScript::onTriggerStay(th::Collider& other) {
    th::Node* o = other.node();
    if (is_clone) return;
    if (moveableScript* ghost = o->compareTag(node()->tag()) ? carriedGhost(o) : nullptr) {
        ghost->setOccupied(*node(), true);
    } else if (isPlayerOrBucket(o)) {
        touched(other);
    }
}

void moveableScript::onTriggerExit(th::Collider& other) {
    th::Node* o = other.node();
    if (is_clone) {
        // Not a reaction of the ghost: an overlapping item that left the simulation without hearing
        // the end of the contact must not keep the ghost red.
        setOccupied(*o, false);
        return;
    }
    if (moveableScript* ghost = o->compareTag(node()->tag()) ? carriedGhost(o) : nullptr) {
        ghost->setOccupied(*node(), false);
    } else if (isPlayerOrBucket(o)) {
        if (hasSolidBoxes()) {
            // The contact ended because this item just turned solid for it: it goes on as a collision,
            // whose end turns the item back. Should no collision follow, the next step does it.
            releaseCheck_ = true;
        } else {
            released();
        }
    }
}

void moveableScript::touched(th::Collider& other) {
    if (other.node()->compareTag("Player")) {
        if (auto* rb = other.node()->getComponentInParent<th::Rigidbody>()) {
            rb->setConstraints(rb->constraints | th::Rigidbody::FreezePositionY);
            frozenPlayerBody_ = rb;
        }
    }
    ToggleTrigger(node(), false);
}

void moveableScript::released() {
    if (auto* rb = frozenPlayerBody_.get()) rb->setConstraints(th::Rigidbody::FreezeNone);
    frozenPlayerBody_ = nullptr;
    solidContacts_.clear();
    ToggleTrigger(node(), true);
}

void moveableScript::fixedUpdate() {
    if (!releaseCheck_) return;
    releaseCheck_ = false;
    if (solidContacts_.empty()) released();
}

void moveableScript::onDisable() {
    // A carried or hidden item hears no more contacts; it starts afresh when it comes back.
    if (is_clone) return;
    if (auto* rb = frozenPlayerBody_.get()) rb->setConstraints(th::Rigidbody::FreezeNone);
    frozenPlayerBody_ = nullptr;
    solidContacts_.clear();
    releaseCheck_ = false;
}

void moveableScript::stopVelocities(const th::Collision& c) {
    if (auto* rb = node()->getComponent<th::Rigidbody>()) rb->setVelocity(th::Vec3(0.0f));
    if (c.rigidbody) c.rigidbody->setVelocity(th::Vec3(0.0f));
}

void moveableScript::onCollisionEnter(const th::Collision& c) { onCollisionStay(c); }

void moveableScript::onCollisionStay(const th::Collision& c) {
    stopVelocities(c);
    if (is_clone || !isPlayerOrBucket(c.node)) return;
    std::uint64_t id = c.collider->instanceId();
    if (std::find(solidContacts_.begin(), solidContacts_.end(), id) == solidContacts_.end())
        solidContacts_.push_back(id);
}

void moveableScript::onCollisionExit(const th::Collision& c) {
    stopVelocities(c);
    if (is_clone || !isPlayerOrBucket(c.node)) return;
    std::erase(solidContacts_, c.collider->instanceId());
    // Solid while the player or a bucket touches it, a trigger again once the last touch ends.
    if (solidContacts_.empty()) released();
}

TH_DEFINE_TYPE(moveableScript) {
    t.field("detected", &moveableScript::detected);
    t.field("is_clone", &moveableScript::is_clone);
    t.field("rayCaster", &moveableScript::rayCaster);
    t.field("camTransform", &moveableScript::camTransform);
    t.field("cloneObj", &moveableScript::cloneObj);
    t.field("originalObj", &moveableScript::originalObj);
    t.method("setDetected", &moveableScript::setDetected);
    t.method("MoveClone", &moveableScript::MoveClone);
    t.method("FadeOut", &moveableScript::FadeOut);
}

}  // namespace game
