#pragma once
// The renderer service (world.setService<Renderer>): each frame, in the render phase, it draws the
// main camera's view (shadow map, opaque meshes near to far in distance bands and by state within a
// band, then blended meshes, particles and lines far to near, then the meshes held in view over a
// cleared depth buffer) and the UI batch on top. Render components
// register themselves while enabled and shown; without a Renderer they do nothing. Destroy it before its
// World and its Display.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ui_space.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"

namespace th {

class World;
class Display;
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class LineRenderer;
class RenderBackend;
struct ParticleInstance;

struct RenderSettings {
    bool shadows = true;
    int shadowMapSize = 1024;   // texels along each side of the shadowed square
    float shadowDistance = 14;  // half the side of that square around the view, world units
    // Frames a caster must stand still before it joins the kept part of the shadow map; what moved more
    // recently is drawn each frame it moves over a copy of that part.
    int shadowSettleFrames = 30;
    Color fallbackAmbient{0.6f, 0.6f, 0.6f, 1};  // when no Light is enabled
    // The 3D view is drawn at this fraction of the target's width and height (0.25 .. 1) and scaled
    // up; the UI is always drawn at full resolution.
    float renderScale = 1;
    // Lowers the scale a step (1, 0.75, 0.5) while frames take longer than 1/30 s, raises it again
    // while they take well under 1/45 s; renderScale is then the highest it may go.
    bool autoRenderScale = false;
    // A UI picture read from a file that has not been drawn for this many frames gives its GL copy
    // back (it is read from its file again when next drawn); 0 keeps them. The check runs every 300
    // frames; when a house's pictures arrive, those not drawn for idlePicturesOnLoad frames go at once
    // (the main menu's, while a house is played).
    int idlePictureFrames = 1800;
    int idlePicturesOnLoad = 60;
};

struct RenderStats {
    int drawCalls = 0;  // GL draws (instanced: one may draw many meshes)
    int meshes = 0;     // mesh renderers drawn in the view
    int triangles = 0;
    int culled = 0;  // meshes outside the view
    int shadowCasters = 0;
    bool shadowMapRendered = false;     // redrawn this frame (it is kept while nothing moves)
    bool stillShadowsRendered = false;  // its part for the casters that stand still was redrawn too
    int stillTexelsRedrawn = 0;         // of that part (all of it, or only where it changed)
    int movingCasters = 0;              // casters drawn over that part
    int shadowTexelsCopied = 0;         // of that part, to start the redrawn map
    int uiQuads = 0;
    int highlighted = 0;  // meshes outlined (MeshRenderer::highlight)
    int textures = 0;     // GL textures of pictures held after the frame
};

// One mesh drawn in a frame, as the renderer drew it (for a floor benchmark that draws the very same
// meshes with nothing around them).
struct DrawRecord {
    MeshKind mesh;
    bool blended;      // in the blended pass, far to near
    bool mirrored;     // the model flips handedness
    unsigned mainTex;  // the GL texture of the main slot, 0 when none
    Mat4 model;
    Color color;
    Vec2 tiling;
};

class Renderer {
public:
    // Registers as the world's Renderer and adds the render-phase hook. When the shaders cannot be
    // built it logs, ready() is false and it draws nothing.
    Renderer(World& world, Display& display, RenderSettings settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame into the display's target; the render hook calls it. Does not swap.
    void render();

    // The UI draw list, read at each render; the caller keeps it alive (null: no UI).
    void setUiBatch(const UiBatch* batch) { ui_ = batch; }
    // The world's Screen when it has one, else the display's size.
    UiSpace uiSpace() const;
    float uiScale() const { return uiSpace().scale; }
    // A pointer position in window units (origin top left) to UI units.
    Vec2 windowToUi(Vec2 windowPoint) const { return uiSpace().windowToUi(windowPoint); }

    Camera* mainCamera() const;
    Light* mainLight() const;

    // The picture of the last render (valid until the display swaps: call it from the render phase or
    // an end-of-frame routine). Rows top to bottom, RGBA, alpha 255.
    Image captureImage() const;
    // Saves the frame rendered `framesLater` frames after the current one as PNG. A relative name is
    // taken inside the app's data folder. The file appears complete (written aside, then renamed).
    // Without the interface, it holds the world as the camera sees it, before any UI is drawn over it.
    void captureToFile(const std::filesystem::path& file, int framesLater = 2, bool withInterface = true);
    bool capturePending() const { return !captures_.empty(); }

    // While set, each render lists the meshes it draws there, in drawing order (null: off).
    void recordDraws(std::vector<DrawRecord>* out) { record_ = out; }

    RenderSettings& settings() { return settings_; }
    // The scale the 3D view was drawn at in the last frame (below renderScale in automatic mode).
    float renderScaleInUse() const { return scaleInUse_; }
    const RenderStats& stats() const { return stats_; }
    Display& display() const { return display_; }
    bool ready() const { return backend_ != nullptr; }

    // Registration, called by the components from onEnable / onDisable.
    void add(Camera* c);
    void remove(Camera* c);
    void add(Light* l);
    void remove(Light* l);
    void add(MeshRenderer* m);
    void remove(MeshRenderer* m);
    void add(ParticleSystem* p);
    void remove(ParticleSystem* p);
    void add(LineRenderer* l);
    void remove(LineRenderer* l);

private:
    struct Capture {
        std::filesystem::path file;
        int framesLeft;
        bool withInterface;
    };
    struct DrawItem;
    struct BlendItem;

    template <class T>
    static void enlist(std::vector<T*>& list, T* c);
    template <class T>
    static void delist(std::vector<T*>& list, T* c, bool keepOrder);
    void gather(const Mat4& viewProj, Vec3 eye, Vec3 eyeForward);
    void prepare(MeshRenderer& m);
    void renderShadows(const Light& light, const Camera& cam);
    // Some opaque picture or colour of the interface covers the whole target.
    bool interfaceHidesView() const;
    void drawHighlights(glm::ivec2 size);
    void runCaptures(bool interfaceDrawn);  // the captures due before or after the UI pass
    float chooseScale();

    World& world_;
    Display& display_;
    RenderSettings settings_;
    RenderStats stats_;
    std::unique_ptr<RenderBackend> backend_;
    ServiceLink link_;  // the world's Renderer service and its render step
    const UiBatch* ui_ = nullptr;
    std::vector<DrawRecord>* record_ = nullptr;

    std::vector<Camera*> cameras_;  // in enabling order
    std::vector<Light*> lights_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<ParticleSystem*> particles_;
    std::vector<LineRenderer*> lines_;

    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> inView_;  // opaque first-person meshes, drawn last
    std::vector<DrawItem> casters_;
    // For a partial redraw of the kept map: the still casters whose squares meet each part, after
    // casters_ in the instance data (partStarts_[k] .. partStarts_[k + 1] in partCasters_).
    std::vector<DrawItem> partCasters_;
    std::vector<int> partStarts_;
    std::vector<DrawItem> blendMeshes_;
    std::vector<BlendItem> blended_;
    std::vector<std::pair<int, const DrawItem*>> highlights_;  // instance, mesh: outlines to draw
    int markedMeshes_ = 0;
    std::vector<Vec4> instanceData_;
    std::vector<Vec4> casterData_;
    std::vector<ParticleInstance> particleData_;
    std::vector<Vec3> lineData_;
    std::uint64_t frames_ = 0;
    bool glErrorLogged_ = false;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order_;
    std::vector<Capture> captures_;
    std::uint64_t shadowSignature_ = 0, stillSignature_ = 0, movingMembers_ = 0, shadowFrame_ = 0;
    glm::ivec2 mapOrigin_{0, 0};  // the kept map's corner, in texels of the light's view
    struct StillCaster {
        std::uint64_t id, version;
        glm::ivec4 rect;  // texels of the light's view it covers
    };
    std::vector<StillCaster> stillCasters_, stillNext_;  // in the kept map, by id
    std::vector<glm::ivec4> copyRects_, stillParts_;
    Mat4 shadowMatrix_{1.0f};
    bool shadowValid_ = false;
    float scaleInUse_ = 1;
    float autoScale_ = 1;
    int slowFrames_ = 0, quickFrames_ = 0;
};

}  // namespace th
