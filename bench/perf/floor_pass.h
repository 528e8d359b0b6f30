#pragma once
// The floor a rendered frame is measured against: the very meshes the renderer drew in that frame
// (same triangles, textures, culling, order and target), drawn with raw GL and the least shading a
// picture needs: the colour times the main texture. No lighting, shadows, particles, lines or UI.
#include <vector>

#include "platform/render/renderer.h"

namespace bench {

class FloorPass {
public:
    FloorPass();  // needs the game's GL context current
    ~FloorPass();
    FloorPass(const FloorPass&) = delete;
    FloorPass& operator=(const FloorPass&) = delete;

    // Clears the target and draws the records; waits until the GPU is done.
    void draw(const std::vector<th::DrawRecord>& draws, const th::Mat4& viewProj, unsigned framebuffer,
              glm::ivec2 size);

private:
    unsigned textured_ = 0, plain_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, instances_ = 0, sampler_ = 0;
    int viewProjTextured_ = -1, viewProjPlain_ = -1;
    struct Range {
        int first = 0, count = 0;
    };
    Range ranges_[int(th::MeshKind::Count)];
    std::vector<th::Vec4> data_;
};

}  // namespace bench
