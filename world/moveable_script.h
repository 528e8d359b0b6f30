#pragma once
// Moveable furniture. On an item (tag "moveableObj", a rigid body, box colliders on the item itself):
// with the hands in hand, a tap on the item in view hides it and puts a ghost (a full copy marked as
// a clone) in its place; the ghost follows the view over the floor and a tap sets it down where it is
// free. The ghost's state is the colour of its first material: green free, red occupied.
#include <cstdint>
#include <vector>

#include "platform/core/world.h"

namespace th {
class Collider;
struct Material;
class MeshRenderer;
class Rigidbody;
}  // namespace th

namespace game {

class rayCastSript;

class moveableScript : public th::Component {
    TH_COMPONENT(moveableScript, th::Component)
public:
    static constexpr th::Color kFree = th::Color::green();
    static constexpr th::Color kOccupied = th::Color::red();
    static constexpr float kSteerSpeed = 5.9f;  // units per second along each axis at full drag
    static constexpr double kMessageTime = 0.5;

    bool detected = false;  // set by the view ray in each frame the item is in view
    bool is_clone = false;  // true only on a ghost; set before the ghost starts
    th::Ref<rayCastSript> rayCaster;
    th::Ref<th::Node> camTransform;
    th::Ref<th::Node> cloneObj;     // on an item: the ghost of its last pick-up
    th::Ref<th::Node> originalObj;  // on a ghost: the item it stands for

    bool IsClone() const { return is_clone; }
    void setDetected() { detected = true; }
    // The ghost's first material (own renderer, else the first below it); null when it has none.
    th::Material* material() const;

    // Sets the trigger flag of every box collider of target itself (not of its children).
    static void ToggleTrigger(th::Node* target, bool value);
    // One steering step of the ghost: its velocity follows the look rotation.
    void MoveClone();
    // Hides the prompt 0.5 s after the occupied message.
    th::Routine FadeOut();

    // On a ghost: `by` (another item or a door space) starts or stops overlapping it. The ghost is
    // red while anything overlaps it and green once the last one has left, so leaving one of two
    // overlapping items does not free it.
    void setOccupied(th::Node& by, bool on);

    void start() override;
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onDisable() override;
    void onTriggerEnter(th::Collider& other) override;
    void onTriggerStay(th::Collider& other) override;
    void onTriggerExit(th::Collider& other) override;
    void onCollisionEnter(const th::Collision& c) override;
    void onCollisionStay(const th::Collision& c) override;
    void onCollisionExit(const th::Collision& c) override;

private:
    void setUpPhysics();
    void pickUp();
    void trySetDown();
    void paint(th::Color c, bool force = false);
    void touched(th::Collider& other);
    void released();
    void stopVelocities(const th::Collision& c);
    bool hasSolidBoxes() const;

    th::Ref<th::MeshRenderer> renderer_;         // holds the first material
    std::vector<th::Ref<th::Node>> occupiedBy_;  // on a ghost: what overlaps it
    std::vector<std::uint64_t> solidContacts_;   // on an item: player and bucket colliders touching it
    th::Ref<th::Rigidbody> frozenPlayerBody_;    // on an item: the player's body it holds down
    bool releaseCheck_ = false;                  // on an item: see onTriggerExit
};

// The moveableScript of a ghost being carried, or null.
moveableScript* carriedGhost(th::Node* n);

}  // namespace game
