// Throwing a trash bag away with the hands: a hop, a flight along world z, and the count one second
// after the tap.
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
    float y0 = bag->position().y;
    float zc = node()->position().z;
    tweens->move(bag, {0, y0 + 0.5f, 0}, 0.25).axes(th::Axis::Y);
    tweens->move(bag, {0, y0 - 2, zc + 2}, 0.5)
        .axes(th::Axis::Y | th::Axis::Z)
        .delay(0.5)
        .onComplete(node(), "DestroyTrash", Ref<Node>(bag));
}

void rayCastSript::DestroyTrash(Node* bag) {
    if (!bag || leavingPlay(*bag)) return;
    if (TrashAudio) {
        if (Sound)
            TrashAudio->play();
        else
            TrashAudio->playMuted(TrashAudio->clip);
    }
    std::string room = roomOf(*bag);
    RoomTally(TaskCategory::Trash, room);
    bag->setActive(false);
    prefs().setInt(currentHashKey(*this, *bag), 0);
    IncTasks();
    SaveTrashTasks();
    IsAllTaskCompleted(room);
}

}  // namespace game
