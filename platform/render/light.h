#pragma once
// The directional light: it shines along its object's +z. The renderer uses the first enabled one;
// without any the scene is lit by the renderer's fallback ambient only.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace th {

class Light : public Component {
    TH_COMPONENT(Light, Component)
public:
    ~Light() override;

    Color color{1.0f, 0.96f, 0.9f, 1};
    float intensity = 1;
    Color ambient{0.45f, 0.48f, 0.55f, 1};  // light from the sky; the ground bounce is a darker share
    bool shadows = true;
    float shadowStrength = 0.8f;  // 0 no shadow .. 1 only ambient in shadow

    Vec3 direction() const;  // world direction the light travels

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    int renderSlot_ = -1;
};

}  // namespace th
