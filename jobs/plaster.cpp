// Plastering a damaged wall with the trowel: fetch a load from a bucket, then a chain of tweens whose
// completion calls name the next step.
#include "game/controller_helpers.h"
#include "jobs/task_lists.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/tween/tweens.h"

namespace game {

namespace {
// The stroke heights in the trowel's local space: up by 25 cm, then down by 50 cm from there, so the
// blade passes over the crack it was laid on once each way before it returns to rest.
constexpr float kUpStroke = 0.25f;
constexpr float kDownStroke = 0.5f;
// Laid on the wall: the blade flat against it (its face towards the player, its tip up), slanted as a
// right hand holds it and turned a little so the grip shows; its middle on the point the player
// tapped, just off the surface (the tools are drawn over the world, so it never sinks in).
th::Quat onWallPose() { return th::eulerToQuat({0, -15, 35}) * th::eulerToQuat({-90, 0, 0}); }
constexpr float kBladeAhead = 0.07f;  // the blade's middle from the trowel's origin, along its length
constexpr float kOffWall = 0.03f;

void stroke(rayCastSript& c, float dy, const char* next) {
    auto* tweens = c.world().service<th::Tweens>();
    Node* trowel = c.p_trowler.get();
    if (!tweens || !trowel) return;
    float y = trowel->localPosition().y + dy;
    tweens->move(trowel, {0, y, 0}, 0.5).local().axes(th::Axis::Y).onComplete(c.node(), next);
}

void toRest(rayCastSript& c, double seconds) {
    auto* tweens = c.world().service<th::Tweens>();
    Node* trowel = c.p_trowler.get();
    if (!tweens || !trowel) return;
    tweens->move(trowel, c.PlstPos, seconds).local();
    tweens->rotate(trowel, c.PlstRot, seconds).local();
}
}  // namespace

void rayCastSript::Func_getPlaster(Node* bucket) {
    if (!bucket) return;
    bool trowelInHand = isTrowlerActive();
    if (p_trowler_OnTool || !trowelInHand) {
        showPrompt(*this, trowelInHand ? "Cannot get more Plaster" : "Choose Plaster Trowler to get Paint");
        return;
    }
    showPrompt(*this, "Click to get Plaster on Prowler");
    if (!click || uiControlSelected()) return;
    click = false;
    if (auto* tweens = world().service<th::Tweens>()) {
        Node* trowel = p_trowler.get();
        tweens->move(trowel, bucket->position() + th::Vec3(0, 0.05f, 0), 1.0).onComplete(node(), "MoveBack");
        tweens->rotate(trowel, {90, 0, 0}, 1.0).axes(th::Axis::X);
    }
    // Loaded from the tap on, before the trowel has come back.
    p_trowler_OnTool = true;
}

void rayCastSript::MoveBack() {
    show(plaster_onTrowler, true);
    toRest(*this, 1.0);
}

void rayCastSript::Func_applyPlaster(Node* wall) {
    if (!wall) return;
    if (!isTrowlerActive()) {
        showPrompt(*this, "Choose PLASTERING TROWEL to plaster the Wall");
        return;
    }
    showPrompt(*this,
               p_trowler_OnTool ? "Click to apply the Plaster" : "Get some Plaster to repair the wall");
    // Unlike the other actions, a selected interface control does not hold this one back.
    if (!click || !p_trowler_OnTool) return;
    click = false;
    auto* tweens = world().service<th::Tweens>();
    Node* trowel = p_trowler.get();
    if (!tweens || !trowel) return;
    const th::Quat pose = onWallPose();
    const th::Vec3 blade = node()->rotation() * (pose * th::Vec3(0, 0, kBladeAhead));
    tweens->move(trowel, aimPoint - kOffWall * node()->forward() - blade, 0.25);
    tweens->rotate(trowel, th::quatToEuler(pose), 0.25).local().onComplete(node(), "MoveUp", Ref<Node>(wall));
}

void rayCastSript::MoveUp(Node* wall) {
    stroke(*this, kUpStroke, "MoveDown");
    Plasted(wall);
}

void rayCastSript::MoveDown() { stroke(*this, -kDownStroke, "MoveToOrg"); }

void rayCastSript::MoveToOrg() {
    p_trowler_OnTool = false;
    show(plaster_onTrowler, false);
    toRest(*this, 0.25);
}

void rayCastSript::Plasted(Node* wall) {
    if (!wall || leavingPlay(*wall)) return;
    wall->setTag("Untagged");
    prefs().setInt(progress::isPlastedKey(currentHashKey(*this, *wall)), 1);
    if (auto* renderer = wall->getComponent<th::MeshRenderer>()) {
        renderer->material().setTexture("_MainTex", RepaiedWallTexture);
        renderer->material().setTexture("_BumpMap", std::shared_ptr<th::Texture>());
    }
    std::string room = roomOf(*wall);
    RoomTally(TaskCategory::Plaster, room);
    IncTasksAt(wall->position());
    SavePlasterTasks();
    prefs().commit();
    IsAllTaskCompleted(room);
}

}  // namespace game
