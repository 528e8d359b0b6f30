#pragma once
// The OpenGL side of the renderer: programs, the primitive meshes, textures by image, the shadow map,
// streamed particles, lines and UI. Everything GL lives behind this header.
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ui_space.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"
#include "platform/render/shaders.h"

namespace th {

struct SceneConstants {
    Mat4 viewProj{1.0f};
    Vec3 eye{0.0f};
    Vec3 cameraRight{1, 0, 0};
    Vec3 cameraUp{0, 1, 0};
    Vec3 lightDir{0, 1, 0};  // towards the light
    Vec3 lightColor{0.0f};   // linear
    Vec3 ambientSky{0.0f};   // linear
    Vec3 ambientGround{0.0f};
    Mat4 shadowMatrix{1.0f};
    Vec4 shadowParams{0.0f};  // texel size, strength, normal offset, enabled
};

struct ParticleInstance {
    Vec4 centreSize;
    Vec4 color;
};

class RenderBackend {
public:
    static std::unique_ptr<RenderBackend> create(bool gles);
    ~RenderBackend();

    void beginFrame(unsigned framebuffer, glm::ivec2 size, Color clear);
    // A colour and depth target of this size for the 3D view at a lower resolution (made again when
    // the size changes), and its picture scaled onto the real target, which then stays bound.
    unsigned sceneTarget(glm::ivec2 size);
    void present(unsigned from, glm::ivec2 fromSize, unsigned to, glm::ivec2 toSize);
    void setScene(const SceneConstants& scene);

    // The GL texture of an image, uploaded on first use and again after its version changes. Mesh
    // textures get a mip chain; UI pictures and glyph atlases, drawn near their own size, do not.
    // A picture without a chain may be stored a texel wider or taller than it is (see upload): its
    // texture coordinates are then scaled by *uvScale.
    unsigned texture(const std::shared_ptr<const Image>& image, bool mipmapped = true,
                     Vec2* uvScale = nullptr);
    unsigned whiteTexture() const { return white_; }
    std::size_t textureCount() const { return textures_.size(); }

    // Meshes, instanced. The frame's instance data (shaders::kInstanceVec4s vectors each) is uploaded
    // once; each draw names a run of consecutive instances that share mesh, program and textures.
    // Lit programs by what the material has (a main texture, a normal map, specular: smoothness)
    // and whether the mesh is made of flat faces (Box, Plane, Quad).
    enum Variant : int { Plain = 0, MainTex = 1, BumpMap = 2, Specular = 4, FlatFaces = 8 };
    static constexpr int kLitVariants = 16;
    void uploadInstances(const std::vector<Vec4>& data);
    void beginOpaque();
    void beginBlended();
    // Opaque again over a cleared depth buffer: what is drawn next lies in front of all drawn so far.
    void beginInView();
    void drawMeshes(int firstInstance, int count, MeshKind mesh, int variant, unsigned mainTex,
                    unsigned bumpMap, bool mirrored);
    // Outlines over meshes already drawn this frame, by their instance in the frame's data: found along
    // each face's edges (boxes, planes, quads), along the silhouette (round meshes), or along the
    // contour of the main texture's alpha (decals).
    enum class HighlightShape : int { FaceEdges = 0, Silhouette = 1, PictureEdge = 2 };
    void beginHighlights();
    void drawHighlight(int instance, MeshKind mesh, HighlightShape shape, float strength, float widthPixels,
                       Vec2 tiling, unsigned mainTex, bool mirrored);
    void endHighlights();
    int triangles(MeshKind mesh) const { return ranges_[int(mesh)].count / 3; }

    // Shadow maps: depth textures of size x size, drawn with lightViewProj. The lit pass samples the
    // Final one; the Static one holds what stands still, so that what moves is drawn over a copy of it
    // each frame rather than the whole scene again. `models` holds shaders::kCasterVec4s vectors per
    // caster; draws name runs of one mesh in it.
    enum class ShadowMap : int { Static = 0, Final = 1 };
    void uploadCasters(const std::vector<Vec4>& models);
    // Makes both maps this size (their texels undefined after a change).
    void sizeShadows(int size);
    // Copies the texels in `rects` (x0, y0, x1, y1 each) of one map to the other, each moved by
    // `offset` (kept inside the map). Outside a beginShadow / endShadow pair.
    void copyShadow(ShadowMap from, ShadowMap to, std::span<const glm::ivec4> rects,
                    glm::ivec2 offset = {0, 0});
    // Binds a map for drawing; its texels stay as they are until cleared.
    void beginShadow(ShadowMap map, const Mat4& lightViewProj);
    // Clears the whole bound map, or only `part` (null: all); until the next clear, draws land only
    // in that part.
    void clearShadow(const glm::ivec4* part);
    void drawCasters(int first, int count, MeshKind mesh);
    void endShadow();

    void uploadParticles(const std::vector<ParticleInstance>& all);
    void drawParticles(int first, int count);
    void uploadLines(const std::vector<Vec3>& stripVertices);
    void drawLine(int first, int count, Color color);

    // Draws the batch in order, last on top; gives the number of quads.
    int drawUi(const UiBatch& batch, const UiSpace& space);

    Image readPixels(unsigned framebuffer, glm::ivec2 size) const;
    // Deletes GL textures whose images are gone, and gives back the GL copies of UI pictures read from
    // a file (their pixels were let go after upload) that no draw asked for in the last idleFrames
    // frames: read again when next drawn. 0 keeps those.
    void sweepTextures(std::uint64_t idleFrames = 0);
    // When a mesh's new picture arrives (a house is being entered), UI pictures no draw asked for in
    // this many frames go at once, as sweepTextures(frames) would; 0 keeps them.
    void setIdlePictureFrames(std::uint64_t frames) { idlePictureFrames_ = frames; }
    // The first GL error since the last call, 0 when none.
    unsigned error() const;
    // Marks the end of a frame's commands; waits until the frame before it is drawn. A software
    // rasterizer otherwise queues frames (and their data) without bound when nothing paces the loop.
    void endFrame();

private:
    RenderBackend() = default;
    bool init(bool gles);
    void deleteTexture(unsigned name);
    struct Program;
    struct TextureEntry {
        std::weak_ptr<const Image> owner;
        std::uint64_t version = 0;
        unsigned name = 0;
        bool mipmapped = false;
        Vec2 uvScale{1.0f};
        std::uint64_t usedFrame = 0;  // the last frame a draw asked for it
    };
    struct Range {
        int first = 0;
        int count = 0;
    };
    struct Stream {
        unsigned buffer = 0;
        std::size_t capacity = 0;
        void upload(unsigned target, const void* data, std::size_t bytes);
    };
    struct UiVertex {
        float x, y, u, v;
        std::uint8_t rgba[4];
        float mode;
    };

    struct UiSegment {
        unsigned texture;
        bool clipped;
        int scissor[4];
        int firstQuad, quads;
    };

    bool build(Program& p);       // compiles and links it the first time; false when it cannot
    bool useProgram(Program& p);  // false: it cannot be built, skip the draw
    void bindTexture(int unit, unsigned name);
    void setFrontFace(bool cw);
    bool upload(TextureEntry& e, const Image& img, bool mipmapped);  // false: no pixels to upload
    static int uploadMipChain(const Image& level0);

    bool gles_ = false;
    std::unique_ptr<Program> lit_[kLitVariants];
    std::unique_ptr<Program> highlight_, depth_, particle_, line_, ui_;
    const Program* current_ = nullptr;
    SceneConstants scene_;
    std::uint64_t sceneVersion_ = 0;

    void pointInstances(unsigned vao, const Stream& stream, int vec4s, int first);

    unsigned meshVao_ = 0, casterVao_ = 0, meshVbo_ = 0, meshIbo_ = 0;
    Stream instanceStream_, casterStream_;
    Range ranges_[int(MeshKind::Count)];
    unsigned white_ = 0, flatNormal_ = 0, uiWhite_ = 0;
    unsigned meshSampler_ = 0, uiSampler_ = 0;
    std::unordered_map<const Image*, TextureEntry> textures_;
    std::uint64_t frame_ = 0;  // frames ended
    std::uint64_t idlePictureFrames_ = 0;
    unsigned boundTex_[3] = {0, 0, 0};
    unsigned boundVao_ = 0;
    int frontFaceCw_ = -1;

    unsigned shadowTex_[2] = {0, 0}, shadowFbo_[2] = {0, 0};  // by ShadowMap
    int shadowSize_ = 0;
    unsigned framebuffer_ = 0;
    glm::ivec2 size_{0, 0};
    void* lastFrame_ = nullptr;  // the fence after the previous frame
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    glm::ivec2 sceneSize_{0, 0};

    unsigned particleVao_ = 0, cornerVbo_ = 0;
    Stream particleStream_;
    unsigned lineVao_ = 0;
    Stream lineStream_;
    unsigned uiVao_ = 0, uiIbo_ = 0;
    std::size_t uiIboQuads_ = 0;
    Stream uiStream_;
    std::vector<UiVertex> uiVerts_;
    std::vector<UiSegment> uiSegments_;
};

}  // namespace th
