// The view ray: what the player looks at, the action prompt, the door name flip and pop-up messages.
#include "game/controller_helpers.h"
#include "game/feedback.h"
#include "game/ray_cast_sript.h"
#include "game/tool_motion.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"

namespace game {

// Casts one ray along the view and hands the object it meets to the handler for its tag, which
// sets the prompt and may use up the click.
void rayCastSript::DetectObjects() {
    auto* physics = world().service<th::PhysicsWorld>();
    if (!physics) return;
    auto hit = physics->raycast(node()->position(), node()->forward(), RayCastingDistance,
                                std::uint32_t(layerMask), th::QueryTriggers::Collide);
    // Set before a handler runs, since setPrompt highlights whatever this holds.
    viewTarget_ = hit ? hit->node : nullptr;
    if (hit && hit->node) {
        Node* o = hit->node;
        // Func_applyPlaster lays the trowel at this point and CleanDirt passes the normal to
        // startWipe, so both must be current before the dispatch.
        aimPoint = hit->point;
        aimNormal = hit->normal;
        if (!prevDetecet) prevDetecet = o;
        const std::string& tag = o->tag();
        if (tag == "moveableObj") {
            // The furniture component acts on the flag in its own step and clears it.
            for (auto& c : o->components())
                if (c->type().findMethod("setDetected")) c->call("setDetected");
        } else if (tag == "TRASH BAG") {
            ThrowTrash(o);
        } else if (tag == "mould") {
            CleanDirt(o);
        } else if (tag == "DryWall") {
            Func_applyPlaster(o);
        } else if (tag == "Bucket") {
            Func_getPlaster(o);
        } else if (tag == "Door") {
            OpenDoor(o);
        } else {
            // A wall that Plasted has tagged "Untagged" ends up here too, so it no longer asks for
            // plaster.
            ClearActionPrompt();
        }
        // Checked after the handlers: CleanDirt sets prevDetecet to the patch as it starts, so
        // only a different object cuts the run short.
        if (IsCleaning && o != prevDetecet.get()) {
            prevDetecet = nullptr;
            InterruptCleaning();
        }
    } else {
        ClearActionPrompt();
        prevDetecet = nullptr;
        if (IsCleaning) InterruptCleaning();
    }
}

// Stopping the routine skips the end of Fade, so the mop's cleanup is repeated here, and the patch
// is neither tallied nor hidden.
void rayCastSript::InterruptCleaning() {
    IsCleaning = false;
    // Only the run's own fade: the loading routine or a pop-up running at the same time goes on.
    if (cleaningRun) stopRoutine(cleaningRun);
    cleaningRun = 0;
    setComponentEnabled(mop.get(), "Animator", false);
    if (ToolMotion* tm = toolMotion.get()) tm->endWipe();
    if (FeedbackFx* fx = feedback.get()) fx->endWipe();
    MopReturn();
}

th::Text* rayCastSript::indicatorText() const { return text.get(); }

void rayCastSript::setIndicatorText(const th::Text& from) {
    if (text) text->setText(from.text());
}

void rayCastSript::setPrompt(const std::string& s) {
    show(actionCall_textPanel, actionIndicator);
    if (text && text->text() != s) text->setText(s);
    // Handlers speak of the object in view; the furniture's does so after the frame's updates.
    if (is_Casting && !s.empty()) setHighlighted(viewTarget_.get());
}

void rayCastSript::ClearActionPrompt() {
    setHighlighted(nullptr);
    // A click made with nothing to act on is dropped rather than kept for the next object the view
    // reaches.
    click = false;
    if (text) {
        if (Node* panel = text->node()->parent()) panel->setActive(false);
        text->setText("");
    }
}

// This only takes the highlight away; setPrompt is what puts it on.
void rayCastSript::updateHighlight() {
    if (!is_Casting || !text || text->text().empty() || highlighted_.get() != viewTarget_.get())
        setHighlighted(nullptr);
}

// A destroyed target needs nothing undone: its meshes went with it.
void rayCastSript::setHighlighted(Node* target) {
    Node* old = highlighted_.get();
    if (old == target) return;
    // The old marks go before the new ones are set, so meshes shared by a parent and its child end
    // up highlighted.
    if (old)
        for (auto* m : old->getComponentsInChildren<th::MeshRenderer>(true)) m->highlight = 0;
    highlighted_ = target;
    if (target)
        for (auto* m : target->getComponentsInChildren<th::MeshRenderer>(true)) m->highlight = 1;
}

void rayCastSript::MopReturn() {
    auto* tweens = world().service<th::Tweens>();
    // The 0.25 s matches ToolMotion::kBackSeconds, so change the two together.
    if (tweens && mop) tweens->move(mop.get(), MopPos, 0.25).local();
}

void rayCastSript::ToggleName(Node* door) {
    if (!door) return;
    std::string name = door->name();
    if (!name.empty()) {
        // The last character decides: "Door0" becomes "Door1", every other '0' in the name changes
        // with it, and a name ending in neither digit stays as it is.
        char from = name.back() == '0' ? '0' : name.back() == '1' ? '1' : 0;
        if (from) {
            char to = from == '0' ? '1' : '0';
            for (char& ch : name)
                if (ch == from) ch = to;
        }
    }
    door->setName(name);
    if (auto* box = door->getComponent<th::BoxCollider>()) box->setTrigger(false);
}

th::Routine rayCastSript::PopUpMsg(Node* label) {
    Ref<th::Text> t = label ? label->getComponent<th::Text>() : nullptr;
    if (!t) co_return;
    t->setColor(th::Color::white());
    co_await th::seconds(0.5);
    // Running down to -0.1 rather than 0 means that frames shorter than 0.1 s still draw a step at
    // or below zero alpha, so the label does not stay faintly visible.
    for (float a = 1; a > -0.1f; a -= float(world().time().deltaTime)) {
        if (!t) co_return;
        t->setColor({1, 1, 1, a});
        co_await th::endOfFrame();
    }
}

}  // namespace game
