/*
 * Builds view and projection matrices from a node's pose and the camera's fields, and finds the
 * main camera by walking the scene. Enabling and disabling add the camera to the world's renderer
 * and remove it. Without a Renderer service both do nothing.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace th {

TH_DEFINE_TYPE(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClipPlane", &Camera::nearClipPlane);
    t.field("farClipPlane", &Camera::farClipPlane);
    t.field("backgroundColor", &Camera::backgroundColor);
}

Camera::~Camera() {
    if (renderSlot_ >= 0 && node())
        if (auto* r = world().service<Renderer>()) r->remove(this);
}

Mat4 Camera::viewMatrix() const {
    const Node* n = node();
    // Unit scale keeps a scaled object from stretching the view.
    Mat4 pose = trs(n->position(), n->rotation(), Vec3(1.0f));
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    float zn = std::max(nearClipPlane, 1e-4f);
    // Far stays beyond near, since equal planes would divide by zero in the projection: near 10
    // and far 5 give far 10.01.
    float zf = std::max(farClipPlane, zn * 1.001f);
    return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), zn, zf);
}

Camera* Camera::findMain(const World& world) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    world.forEachNode([&](Node& n) {
        if (!n.shown()) return true;
        for (auto& c : n.components()) {
            auto* cam = dynamic_cast<Camera*>(c.get());
            if (!cam || !cam->enabled()) continue;
            // Kept as the fallback; the walk goes on, as a tagged camera may follow.
            if (!first) first = cam;
            if (n.compareTag("MainCamera")) return tagged = cam, false;
        }
        return true;
    });
    return tagged ? tagged : first;
}

void Camera::onEnable() {
    if (auto* r = world().service<Renderer>()) r->add(this);
}

void Camera::onDisable() {
    if (auto* r = world().service<Renderer>()) r->remove(this);
}

}  // namespace th
