/*
 * Finds the material, controller and camera that world objects work with, and holds their shared
 * steering, door naming and prompt code. Each lookup tries the closest place first, then a wider
 * one, and gives null when all fail. Nothing is cached here, so callers keep the results
 * themselves.
 */
#include "world/world_helpers.h"

#include <algorithm>
#include <cmath>

#include "game/ray_cast_sript.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/graphic.h"

namespace game {

th::Material* firstMaterial(th::Node* n) {
    if (!n) return nullptr;
    auto* r = n->getComponent<th::MeshRenderer>();
    if (!r) r = n->getComponentInChildren<th::MeshRenderer>(false);
    if (!r) r = n->getComponentInChildren<th::MeshRenderer>(true);
    return r ? &r->material() : nullptr;
}

rayCastSript* findController(const th::World& world) {
    if (th::Camera* cam = th::Camera::findMain(world))
        if (th::Node* first = cam->node()->child(0))
            if (auto* c = first->getComponent<rayCastSript>()) return c;
    return world.findFirst<rayCastSript>();
}

th::Node* findMainCameraNode(const th::World& world, const rayCastSript* controller) {
    if (th::Camera* cam = th::Camera::findMain(world)) return cam->node();
    return controller ? controller->mainCamera() : nullptr;
}

namespace {
// Lays v level at unit length: (0.6, 0.8, 0) becomes (1, 0, 0). On false, v is too short to divide
// by and is left unnormalised, so the caller must replace it.
bool flatten(th::Vec3& v) {
    v.y = 0;
    float len = glm::length(v);
    if (len < 1e-4f) return false;
    v /= len;
    return true;
}
}  // namespace

th::Vec3 steeringVelocity(const th::Node* camera, th::Vec2 look, float speed) {
    if (!camera) return th::Vec3(0.0f);
    th::Vec3 forward = camera->forward(), right = camera->right();
    bool okForward = flatten(forward), okRight = flatten(right);
    // A camera looking straight up or down has no horizontal forward; its right still says which way
    // is ahead (and the other way round for a camera rolled on its side).
    if (!okForward && okRight) forward = glm::cross(right, th::kUp);
    // Mirrors the cross product above: forward (0, 0, 1) gives right (1, 0, 0), and that right
    // gives the same forward back.
    if (!okRight && okForward) right = glm::cross(th::kUp, forward);
    if (!okForward && !okRight) return th::Vec3(0.0f);
    // Each axis is limited by itself: look (0.5, -3) at speed 2.5 gives 1.25 forward and 2.5 to
    // the left.
    float pitch = std::clamp(look.x, -1.0f, 1.0f), yaw = std::clamp(look.y, -1.0f, 1.0f);
    return (forward * pitch + right * yaw) * speed;
}

std::string flippedDoorName(std::string name) {
    if (name.empty()) return name;
    char from = name.back();
    if (from != '0' && from != '1') return name;
    char to = from == '0' ? '1' : '0';
    // Changes each matching digit, not just the last: "A0_0" becomes "A1_1".
    std::replace(name.begin(), name.end(), from, to);
    return name;
}

void hidePrompt(const rayCastSript& c) {
    th::Text* label = c.text.get();
    if (!label) return;
    if (th::Node* panel = label->node()->parent()) panel->setActive(false);
    label->setText("");
}

}  // namespace game
