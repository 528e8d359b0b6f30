// Throwing a trash bag away with the hands: a hop, a flight into the bin bag in the other hand, and
// the count one second after the tap.
#include "game/tool_motion.h"
#include "jobs/task_lists.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"

namespace game {

void rayCastSript::ThrowTrash(Node* bag) {
    if (!bag) return;
    if (!isHandActive()) {
        showPrompt(*this, "Choose HANDS to throw away");
        return;
    }
    showPrompt(*this, "Click to throw away");
    if (!click || uiControlSelected()) return;
    click = false;

    // The view ray passes through the bag from now on, so it cannot be thrown twice.
    if (auto* collider = bag->getComponent<th::Collider>()) collider->setEnabled(false);
    auto* tweens = world().service<th::Tweens>();
    if (!tweens) return;
    const th::Vec3 hopTop = bag->position() + th::Vec3(0, 0.5f, 0);
    // The flight goes where the hand tosses it: into the bin bag, or nowhere when it bursts in place
    // ("Reduce motion": nothing flies at the player's face). Shrinking into the sack or swelling to
    // burst, it keeps the flight's time, so the bag counts one second after the tap either way.
    ToolMotion* motion = toolMotion.get();
    const th::Vec3 end = motion ? motion->throwBag(bag, hopTop) : hopTop;
    const bool intoSack = end != hopTop;
    tweens->move(bag, hopTop, 0.25).axes(th::Axis::Y);
    tweens->move(bag, end, 0.5).delay(0.5).onComplete(node(), "DestroyTrash", Ref<Node>(bag));
    tweens->scale(bag, bag->localScale() * (intoSack ? 0.2f : 1.25f), 0.5).delay(0.5);
}

void rayCastSript::DestroyTrash(Node* bag) {
    if (!bag || leavingPlay(*bag)) return;
    if (TrashAudio) {
        if (Sound)
            TrashAudio->play();
        else
            TrashAudio->playMuted(TrashAudio->clip);
    }
    if (ToolMotion* motion = toolMotion.get()) motion->bagGone(bag);
    std::string room = roomOf(*bag);
    RoomTally(TaskCategory::Trash, room);
    bag->setActive(false);
    prefs().setInt(currentHashKey(*this, *bag), 0);
    IncTasks();
    SaveTrashTasks();
    IsAllTaskCompleted(room);
}

}  // namespace game
