// Mopping a dirt or mould patch: the patch fades in steps of real time while the view stays on it.
#include <algorithm>

#include "game/controller_helpers.h"
#include "game/feedback.h"
#include "game/tool_motion.h"
#include "jobs/task_lists.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/store/store.h"

namespace game {

namespace {
void setMopAnimation(rayCastSript& c, bool on) {
    if (auto* animator = c.mop ? c.mop->getComponent<th::Animator>() : nullptr) animator->setEnabled(on);
}
}  // namespace

void rayCastSript::CleanDirt(Node* patch) {
    if (!patch) return;
    if (!isMopActive()) {
        showPrompt(*this, "Choose MOP to clean the surfaces");
        return;
    }
    showPrompt(*this, "Click to clean the surface");
    if (!click || IsCleaning || uiControlSelected()) return;
    IsCleaning = true;
    click = false;
    // The run belongs to this patch: a view that came straight from another object must not count
    // as having left it in this same frame.
    prevDetecet = patch;
    setMopAnimation(*this, true);
    if (ToolMotion* motion = toolMotion.get()) motion->startWipe(patch, aimNormal);
    cleaningRun = startRoutine(Fade(patch));
}

th::Routine rayCastSript::Fade(Node* patch) {
    Ref<Node> target = patch;
    Ref<th::MeshRenderer> renderer = patch ? patch->getComponent<th::MeshRenderer>() : nullptr;
    // The fade starts from the alpha the patch has now, so an interrupted run continues where it stopped.
    float f = renderer ? renderer->material().color.a : 0.0f;
    // The steps keep a 0.025 s beat of real time from the start of the run: a wait that ends late
    // because of the frame rate shortens the next one, so a full fade takes about 1.78 s at any frame
    // rate above 40 a second.
    double beat = world().time().unscaledTime;
    while (f >= 0.3f) {
        if (!renderer) break;
        th::Color& color = renderer->material().color;
        color = {color.r, color.g, color.b, f};
        if (FeedbackFx* fx = feedback.get()) fx->showWipe(f);
        beat += 0.025;
        co_await th::secondsRealtime(std::max(0.0, beat - world().time().unscaledTime));
        f -= 0.01f;
    }
    IsCleaning = false;
    cleaningRun = 0;
    setMopAnimation(*this, false);
    if (ToolMotion* motion = toolMotion.get()) motion->endWipe();
    if (FeedbackFx* fx = feedback.get()) fx->endWipe();
    if (!target || leavingPlay(*target)) {  // the house went away mid-run: nothing left to count
        MopReturn();
        co_return;
    }
    if (Node* effect = dirt_Cleaning_PS.get()) {
        effect->setPosition(target->position());
        if (auto* particles =
                effect->child(0) ? effect->child(0)->getComponent<th::ParticleSystem>() : nullptr)
            particles->play();
    }
    playSound("Sounds/Win Sound");
    MopReturn();
    std::string room = roomOf(*target);
    RoomTally(TaskCategory::Dirt, room);
    target->setActive(false);
    prefs().setInt(currentHashKey(*this, *target), 0);
    IncTasksAt(target->position());
    SaveDirtTasks();
    IsAllTaskCompleted(room);
}

}  // namespace game
