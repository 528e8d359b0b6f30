#pragma once
// Draws one primitive mesh (see mesh_data.h) with the first of its materials. Each renderer owns its
// materials: changing them changes this object only.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh_data.h"

namespace th {

class MeshRenderer : public Component {
    TH_COMPONENT(MeshRenderer, Component)
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::string meshName, Color color = Color::white());
    ~MeshRenderer() override;

    std::string mesh = "Box";  // "Box" | "Plane" | "Quad" | "Cylinder" | "Sphere" | "Capsule"
    bool castShadows = true;   // off for ceilings over sunlit rooms and for tools held in view
    // Above 0, an outline of this strength (up to 1) is drawn over the mesh: what the player would act
    // on. Set while the game runs; never loaded, saved or copied with the object.
    float highlight = 0;
    // Held in view (the tools in the player's hands): drawn after the world over a cleared depth
    // buffer, so it is never cut by a wall or a table it reaches into. Opaque materials only; a
    // translucent one is drawn with the world.
    bool firstPerson = false;

    // The first material; an empty list gets one default material first.
    Material& material();
    std::vector<Material>& materials() { return materials_; }
    const std::vector<Material>& materials() const { return materials_; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    std::vector<Material> materials_;
    int renderSlot_ = -1;
    // Cached by the renderer, refreshed when the pose or the mesh name changes.
    std::string cachedMeshName_;
    int cachedKind_ = -2;  // -2: not resolved yet, -1: unknown name (logged once)
    std::uint64_t cachedPose_ = ~0ull;
    std::uint64_t modelVersion_ = 0;  // counts real changes of the model matrix or mesh
    std::uint64_t movedFrame_ = 0;    // the renderer's frame count when the pose last changed
    glm::ivec4 shadowRect_{0};        // texels of the light's view it covered when last drawn moving
    Mat4 model_{1.0f};
    Vec4 normalCols_[3];
    Vec3 centre_{0.0f};
    float radius_ = 0;
    bool mirrored_ = false;
};

}  // namespace th
