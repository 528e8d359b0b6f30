#pragma once
// A view into the world from its object, looking along the object's +z with +y up. The renderer draws
// through the main camera: the first enabled Camera on an object tagged "MainCamera", else the first
// enabled one (in the order they were enabled).
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace th {

class Camera : public Component {
    TH_COMPONENT(Camera, Component)
public:
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.05f;
    float farClipPlane = 200;
    Color backgroundColor{0.62f, 0.72f, 0.82f, 1};

    // diag(1, 1, -1) * inverse(pose): GL eye space, so world +x stays on the right of the picture.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;

    // Searches the scene (not for per-frame use): the main camera as defined above, or null.
    static Camera* findMain(const World& world);

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    int renderSlot_ = -1;
};

}  // namespace th
