// Doors: the prompt and the tap of the door in view, the automatic close, and the room label.
#include "world/doors.h"

#include "game/ray_cast_sript.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "world/moveable_script.h"
#include "world/world_helpers.h"

namespace game {

namespace {
constexpr double kOpenTime = 0.5;
constexpr double kShutTime = 0.25;
constexpr double kHandleTime = 0.1;
constexpr float kHandleDip = 45;
constexpr float kOpenAngle = 90;
}  // namespace

// An empty name counts as not shut, and the test keeps back() off an empty string.
bool rayCastSript::CheckDoor(const std::string& name) const { return !name.empty() && name.back() == '0'; }

// Refreshes the prompt on each call and acts only when a tap is waiting. Sound, handle and swing
// then start together, and the direction comes from the state digit in the leaf's name.
void rayCastSript::OpenDoor(Node* door) {
    if (!door) return;
    bool shut = CheckDoor(door->name());
    setPrompt(shut ? "Click to Open the Door" : "Click to Close the Door");
    if (!click || uiControlSelected()) return;
    // Uses the tap up, so one tap starts one swing however often this is called.
    click = false;
    Node* handle = door->child(0) ? door->child(0)->child(0) : nullptr;
    if (th::AudioSource* source = (shut ? OpenDoorAudio : CloseDoorAudio).get()) {
        if (Sound)
            source->play();
        else
            source->playMuted(source->clip);
    }
    auto* tweens = world().service<th::Tweens>();
    if (!tweens) return;
    // A trigger while it swings, so it never shoves the player; ToggleName makes it solid again.
    if (auto* box = door->getComponent<th::BoxCollider>()) box->setTrigger(true);
    double swing = shut ? kOpenTime : kShutTime;
    if (handle) {
        // The handle dips in 0.1 s and is held until the swing is over. On opening it starts back
        // at 0.5 s and is level at 0.6 s.
        float x = handle->localEuler().x;
        tweens->rotate(handle, {x, 0, kHandleDip}, kHandleTime).local().ease(th::Ease::Linear);
        tweens->rotate(handle, {x, 0, 0}, kHandleTime).local().ease(th::Ease::Linear).delay(swing);
    }
    // The name flips only once the swing ends; until then CheckDoor still reports the old state.
    tweens->rotate(door, {0, shut ? kOpenAngle : 0, 0}, swing)
        .local()
        .axes(th::Axis::Y)
        .ease(th::Ease::Linear)
        .onComplete(node(), "ToggleName", Ref<Node>(door));
}

// ---- DoorScript ----

void DoorScript::onTriggerEnter(th::Collider& other) {
    // Makes pending CloseDoor timers do nothing when they fire.
    CloseFlag = false;
    if (moveableScript* ghost = carriedGhost(other.node())) ghost->setOccupied(*node(), true);
}

// Repeats the mark while the ghost stays inside, in case it was not one yet when it entered.
void DoorScript::onTriggerStay(th::Collider& other) {
    if (moveableScript* ghost = carriedGhost(other.node())) ghost->setOccupied(*node(), true);
}

void DoorScript::onTriggerExit(th::Collider& other) {
    CloseFlag = true;
    // Earlier timers are not cancelled: the first one to fire while the flag holds closes the door.
    invoke("CloseDoor", kCloseDelay);
    if (moveableScript* ghost = carriedGhost(other.node())) ghost->setOccupied(*node(), false);
}

void DoorScript::CloseDoor() {
    Node* leaf = node()->child(0);
    // A 1 in the name means open, so a timer that fires after the door has shut does nothing.
    if (!leaf || leaf->name().find('1') == std::string::npos || !CloseFlag) return;
    auto* tweens = world().service<th::Tweens>();
    if (!tweens) return;
    // Silent, with the collider and the handle left as they are.
    tweens->rotate(leaf, {0, 0, 0}, kCloseTime)
        .local()
        .axes(th::Axis::Y)
        .ease(th::Ease::Linear)
        .onComplete(node(), "ToggleName", Ref<Node>(leaf));
}

void DoorScript::ToggleName(Node* leaf) {
    if (leaf) leaf->setName(flippedDoorName(leaf->name()));
}

// CloseDoor and ToggleName are called by these strings, from invoke and onComplete, so a rename
// must change both places.
TH_DEFINE_TYPE(DoorScript) {
    t.field("CloseFlag", &DoorScript::CloseFlag);
    t.method("CloseDoor", &DoorScript::CloseDoor);
    t.method("ToggleName", &DoorScript::ToggleName);
}

// ---- RoomDetector ----

void RoomDetector::onTriggerEnter(th::Collider& other) {
    th::Text* label = roomName.get();
    if (!label) return;
    if (!roomLayer.empty()) {
        // An unknown layer name gives a negative index, which turns the filter off.
        int layer = th::Layers::index(roomLayer);
        if (layer >= 0 && other.layer() != layer) return;
    }
    // The houses built in houses.cpp put the volume directly under the room's node, so the
    // parent's name is the room's name.
    if (Node* room = other.node()->parent()) label->setText(room->name());
}

TH_DEFINE_TYPE(RoomDetector) {
    t.field("roomName", &RoomDetector::roomName);
    t.field("roomLayer", &RoomDetector::roomLayer);
}

}  // namespace game
