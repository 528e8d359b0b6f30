#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <tuple>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/png.h"
#include "platform/render/render_backend.h"
#include "platform/render/screen.h"
#include "platform/services/app_services.h"

namespace th {

struct Renderer::DrawItem {
    MeshRenderer* renderer;
    const Material* material;
    unsigned mainTex;
    unsigned bumpMap;
    int variant;
    float depth;
};

struct Renderer::BlendItem {
    enum Kind : std::uint8_t { Mesh, Particles, Line };
    float depth;
    Kind kind;
    int index;  // into blendMeshes_, or the first particle / vertex
    int count;  // particles or vertices; for a mesh, its instance once the frame's data is laid out
    Color color;
};

namespace {

const Material& defaultMaterial() {
    static const Material m;
    return m;
}

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& vp) {
        auto row = [&](int i) { return Vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
        Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
        for (auto& p : planes) p /= glm::length(Vec3(p));
    }
    bool sees(Vec3 c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001b3ull + (h >> 29); }
std::uint64_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Rectangles as x0, y0, x1, y1 (ends excluded).
glm::ivec4 unite(glm::ivec4 a, glm::ivec4 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
}

// Adds r to a list of rectangles that do not overlap, merging it with the ones it touches.
void addRect(std::vector<glm::ivec4>& list, glm::ivec4 r) {
    for (std::size_t i = 0; i < list.size();) {
        const glm::ivec4& o = list[i];
        if (o.x < r.z && r.x < o.z && o.y < r.w && r.y < o.w) {
            r = unite(r, o);
            list[i] = list.back();
            list.pop_back();
            i = 0;  // the grown rectangle may now touch one already passed
        } else {
            ++i;
        }
    }
    list.push_back(r);
}

Vec3 linear(Color c) { return Vec3(c.r * c.r, c.g * c.g, c.b * c.b); }

// diag(1, 1, -1) * inverse(rotation): the view of something that looks along its +z.
Mat4 lookAlong(const Quat& rotation) {
    Mat4 m = glm::mat4_cast(glm::conjugate(rotation));
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * m;
}

}  // namespace

template <class T>
void Renderer::enlist(std::vector<T*>& list, T* c) {
    if (c->renderSlot_ >= 0) return;
    c->renderSlot_ = int(list.size());
    list.push_back(c);
}

template <class T>
void Renderer::delist(std::vector<T*>& list, T* c, bool keepOrder) {
    int i = c->renderSlot_;
    if (i < 0 || i >= int(list.size()) || list[i] != c) return;
    if (keepOrder) {
        list.erase(list.begin() + i);
        for (int k = i; k < int(list.size()); ++k) list[k]->renderSlot_ = k;
    } else {
        list[i] = list.back();
        list[i]->renderSlot_ = i;
        list.pop_back();
    }
    c->renderSlot_ = -1;
}

Renderer::Renderer(World& world, Display& display, RenderSettings settings)
    : world_(world), display_(display), settings_(settings) {
    backend_ = RenderBackend::create(display.isGles());
    if (!backend_) Log::error("renderer: cannot build its shaders; nothing will be drawn");
    link_.provide<Renderer>(world_, this);
    link_.onPhase(Phase::Render, [this] { render(); });
    // Components that were already live before the renderer existed.
    world_.forEachNode([this](Node& n) {
        for (auto& c : n.components()) {
            if (!c->isActiveAndEnabled()) continue;
            Component* p = c.get();
            if (auto* x = dynamic_cast<Camera*>(p)) x->renderSlot_ = -1, add(x);
            if (auto* x = dynamic_cast<Light*>(p)) x->renderSlot_ = -1, add(x);
            if (auto* x = dynamic_cast<MeshRenderer*>(p)) x->renderSlot_ = -1, add(x);
            if (auto* x = dynamic_cast<ParticleSystem*>(p)) x->renderSlot_ = -1, add(x);
            if (auto* x = dynamic_cast<LineRenderer*>(p)) x->renderSlot_ = -1, add(x);
        }
        return true;
    });
    opaque_.reserve(512);
    inView_.reserve(32);
    casters_.reserve(512);
    blendMeshes_.reserve(64);
    blended_.reserve(64);
    order_.reserve(512);
    instanceData_.reserve(512 * shaders::kInstanceVec4s);
    casterData_.reserve(512 * shaders::kCasterVec4s);
    copyRects_.reserve(64);
    stillParts_.reserve(64);
    stillCasters_.reserve(512);
    stillNext_.reserve(512);
}

Renderer::~Renderer() {
    for (auto* c : cameras_) c->renderSlot_ = -1;
    for (auto* c : lights_) c->renderSlot_ = -1;
    for (auto* c : meshes_) c->renderSlot_ = -1;
    for (auto* c : particles_) c->renderSlot_ = -1;
    for (auto* c : lines_) c->renderSlot_ = -1;
}

void Renderer::add(Camera* c) { enlist(cameras_, c); }
void Renderer::remove(Camera* c) { delist(cameras_, c, true); }
void Renderer::add(Light* l) { enlist(lights_, l); }
void Renderer::remove(Light* l) { delist(lights_, l, true); }
void Renderer::add(MeshRenderer* m) { enlist(meshes_, m); }
void Renderer::remove(MeshRenderer* m) { delist(meshes_, m, false); }
void Renderer::add(ParticleSystem* p) { enlist(particles_, p); }
void Renderer::remove(ParticleSystem* p) { delist(particles_, p, false); }
void Renderer::add(LineRenderer* l) { enlist(lines_, l); }
void Renderer::remove(LineRenderer* l) { delist(lines_, l, false); }

Camera* Renderer::mainCamera() const {
    for (auto* c : cameras_)
        if (c->node()->compareTag("MainCamera")) return c;
    return cameras_.empty() ? nullptr : cameras_.front();
}

Light* Renderer::mainLight() const { return lights_.empty() ? nullptr : lights_.front(); }

bool Renderer::interfaceHidesView() const {
    if (!ui_) return false;
    for (const Capture& c : captures_)
        if (!c.withInterface) return false;  // a picture of the view alone is wanted
    const UiSpace space = uiSpace();
    const Vec2 full(display_.drawableSize());
    for (const UiDrawCmd& c : ui_->cmds) {
        if (c.alphaMask || c.color.a < 1 || (c.image && !c.image->opaque)) continue;
        Rect r = c.rect;
        if (c.clip.max.x > c.clip.min.x && c.clip.max.y > c.clip.min.y)
            r = {glm::max(r.min, c.clip.min), glm::min(r.max, c.clip.max)};
        const Vec2 a = space.uiToDrawable(r.min), b = space.uiToDrawable(r.max);
        if (glm::all(glm::lessThanEqual(glm::min(a, b), Vec2(0))) &&
            glm::all(glm::greaterThanEqual(glm::max(a, b), full)))
            return true;
    }
    return false;
}

UiSpace Renderer::uiSpace() const {
    if (auto* screen = world_.service<Screen>()) return screen->space();
    return UiSpace::fit(Vec2(display_.drawableSize()), Vec2(display_.windowSize()));
}

void Renderer::prepare(MeshRenderer& m) {
    if (m.cachedKind_ == -2 || m.mesh != m.cachedMeshName_) {
        m.cachedMeshName_ = m.mesh;
        auto kind = meshKindFromName(m.mesh);
        if (!kind)
            Log::warn("MeshRenderer on " + m.node()->path() + ": unknown mesh \"" + m.mesh +
                      "\" (Box, Plane, Quad, Cylinder, Sphere or Capsule); drawing nothing");
        m.cachedKind_ = kind ? int(*kind) : -1;
        m.cachedPose_ = ~0ull;
        m.radius_ = 0;  // measured again below
    }
    if (m.cachedKind_ < 0) return;
    std::uint64_t pose = m.node()->poseVersion();
    if (pose == m.cachedPose_) return;
    m.cachedPose_ = pose;
    const Mat4& model = m.node()->worldMatrix();
    // A pose written again unchanged (a body at rest, a layout step) is not a move: the shadow map
    // would be redrawn for nothing.
    if (m.radius_ != 0 && model == m.model_) return;
    m.movedFrame_ = frames_;
    ++m.modelVersion_;
    glm::mat3 basis(model);
    float det = glm::determinant(basis);
    m.model_ = model;
    m.centre_ = Vec3(model[3]);
    if (std::abs(det) < 1e-12f) {  // flattened to nothing: not drawn
        m.radius_ = -1;
        return;
    }
    glm::mat3 normal = glm::transpose(glm::inverse(basis));
    for (int i = 0; i < 3; ++i) m.normalCols_[i] = Vec4(normal[i], 0.0f);
    m.mirrored_ = det < 0;
    m.normalCols_[2].w = m.mirrored_ ? -1.0f : 1.0f;
    float s = std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
    m.radius_ = meshBoundingRadius(MeshKind(m.cachedKind_)) * s;
}

namespace {
// What the lit program reads per instance, worked out once here rather than at every vertex: colours
// in linear light (gamma 2), the specular power and scale from the smoothness.
void appendInstance(std::vector<Vec4>& out, const Material& m, const Mat4& model, const Vec4 normalCols[3]) {
    const float s = std::clamp(m.smoothness, 0.0f, 1.0f);
    const float power = std::exp2(3.0f + 8.0f * s);
    out.insert(out.end(), {model[0], model[1], model[2], model[3], normalCols[0], normalCols[1],
                           normalCols[2], Vec4(linear(m.color), m.color.a),
                           Vec4(m.tiling.x, m.tiling.y, power, s * s * (power + 8.0f) * 0.02f),
                           Vec4(linear(m.emission), 0.0f)});
}
}  // namespace

void Renderer::gather(const Mat4& viewProj, Vec3 eye, Vec3 eyeForward) {
    opaque_.clear();
    inView_.clear();
    casters_.clear();
    blendMeshes_.clear();
    blended_.clear();
    markedMeshes_ = 0;
    Frustum frustum(viewProj);
    for (MeshRenderer* m : meshes_) {
        prepare(*m);
        if (m->cachedKind_ < 0 || m->radius_ < 0) continue;
        markedMeshes_ += m->highlight > 0;
        const Material& mat = m->materials_.empty() ? defaultMaterial() : m->materials_.front();
        bool blend = mat.transparent();
        DrawItem item{m, &mat, 0, 0, 0, 0};
        if (!blend && m->castShadows) casters_.push_back(item);
        if (!frustum.sees(m->centre_, m->radius_)) {
            stats_.culled++;
            continue;
        }
        if (Texture* t = mat.mainTexture.get()) {
            item.mainTex = backend_->texture(t->constImage());
            item.variant |= RenderBackend::MainTex;
        }
        if (Texture* t = mat.bumpMap.get()) {
            item.bumpMap = backend_->texture(t->constImage());
            item.variant |= RenderBackend::BumpMap;
        }
        if (mat.smoothness > 0) item.variant |= RenderBackend::Specular;
        if (auto k = MeshKind(m->cachedKind_);
            k == MeshKind::Box || k == MeshKind::Plane || k == MeshKind::Quad)
            item.variant |= RenderBackend::FlatFaces;
        item.depth = glm::dot(m->centre_ - eye, eyeForward);
        if (blend) {
            blended_.push_back({item.depth, BlendItem::Mesh, int(blendMeshes_.size()), 1, {}});
            blendMeshes_.push_back(item);
        } else if (m->firstPerson) {
            inView_.push_back(item);
        } else {
            opaque_.push_back(item);
        }
    }

    particleData_.clear();
    for (ParticleSystem* p : particles_) {
        if (!p->alive_) continue;
        int first = int(particleData_.size());
        Vec3 sum(0.0f);
        for (int i = 0; i < p->alive_; ++i) {
            const auto& q = p->pool_[i];
            float t = std::clamp(q.age / std::max(q.life, 1e-4f), 0.0f, 1.0f);
            float fade = (1 - t) * (1 - t);
            particleData_.push_back({Vec4(q.position, p->size * (0.7f + 0.6f * t)),
                                     Vec4(p->color.r, p->color.g, p->color.b, p->color.a * fade)});
            sum += q.position;
        }
        Vec3 centre = sum / float(p->alive_);
        blended_.push_back({glm::dot(centre - eye, eyeForward), BlendItem::Particles, first, p->alive_, {}});
    }

    lineData_.clear();
    for (LineRenderer* l : lines_) {
        int n = int(l->positions.size());
        if (n < 2 || l->width <= 0) continue;
        const Mat4& toWorld = l->node()->worldMatrix();
        auto at = [&](int i) {
            return l->useWorldSpace ? l->positions[i] : Vec3(toWorld * Vec4(l->positions[i], 1));
        };
        int first = int(lineData_.size());
        Vec3 sum(0.0f), side(0, 1, 0);
        for (int i = 0; i < n; ++i) {
            Vec3 p = at(i);
            Vec3 tangent = at(std::min(i + 1, n - 1)) - at(std::max(i - 1, 0));
            Vec3 s = glm::cross(tangent, eye - p);
            if (glm::dot(s, s) > 1e-12f) side = glm::normalize(s);
            lineData_.push_back(p + side * (l->width * 0.5f));
            lineData_.push_back(p - side * (l->width * 0.5f));
            sum += p;
        }
        Vec3 centre = sum / float(n);
        blended_.push_back({glm::dot(centre - eye, eyeForward), BlendItem::Line, first, 2 * n, l->color});
    }
}

void Renderer::renderShadows(const Light& light, const Camera& cam) {
    const float radius = std::max(settings_.shadowDistance, 1.0f);
    const int size = std::clamp(settings_.shadowMapSize, 256, 4096);
    Quat lr = light.node()->rotation();
    Mat4 lightView = lookAlong(lr);
    Vec3 eye = cam.node()->position();
    Vec3 fwd = cam.node()->forward();
    Vec3 flat(fwd.x, 0, fwd.z);
    if (glm::dot(flat, flat) > 1e-6f) fwd = glm::normalize(flat);
    // The shadowed square follows the view in steps of an eighth of its side across the light (a
    // whole number of texels when the size is a multiple of 8) and of a quarter along it, so a
    // walking player does not redraw the map every frame and its texels stay put in between. A step
    // across moves what is kept and draws only the strip it uncovers.
    Vec3 focus = Vec3(lightView * Vec4(eye + fwd * (radius * 0.5f), 1));
    const float cell = radius * 0.25f;
    const glm::ivec2 step(glm::floor(Vec2(focus) / cell + 0.5f));
    const Vec3 c(Vec2(step) * cell, std::floor(focus.z / (2 * cell) + 0.5f) * (2 * cell));
    const float depthRange = radius * 2;
    Mat4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - depthRange,
                           -c.z + depthRange);
    Mat4 lvp = proj * lightView;
    const float texelsPerUnit = float(size) / (2 * radius);
    const bool texelSteps = size % 8 == 0;
    // The map's corner in texels of the light's view.
    const glm::ivec2 origin = texelSteps ? step * (size / 8) - size / 2
                                         : glm::ivec2(glm::round((Vec2(c) - radius) * texelsPerUnit));

    // What the kept map's texels depend on besides the casters; its place across the light apart.
    std::uint64_t frame = 0xcbf29ce484222325ull;
    frame = mix(frame, bits(c.z) | (std::uint64_t(size) << 32));
    frame = mix(frame, bits(radius));
    frame = mix(frame, bits(lr.x) | (bits(lr.y) << 32));
    frame = mix(frame, bits(lr.z) | (bits(lr.w) << 32));
    const std::uint64_t region =
        mix(frame, std::uint64_t(std::uint32_t(origin.x)) | std::uint64_t(origin.y) << 32);
    // Casters that stood still for a while are kept in a map of their own; the ones that moved lately
    // (a spinning fan, pushed furniture) are drawn over a copy of it when they move. While the same
    // casters keep moving, only the squares they covered and now cover are copied back; when one
    // starts or stops moving, only its square of the kept map is drawn again.
    const std::uint64_t settle = std::uint64_t(std::max(settings_.shadowSettleFrames, 1));
    auto moving = [&](const MeshRenderer& m) { return frames_ - m.movedFrame_ < settle; };
    // Texels x0, y0, x1, y1 of a caster's bounding sphere, in the light's view (map texels less origin).
    auto footprint = [&](const MeshRenderer& m) {
        Vec2 lc = Vec2(lightView * Vec4(m.centre_, 1));
        Vec2 lo = (lc - m.radius_) * texelsPerUnit - 2.0f;
        Vec2 hi = (lc + m.radius_) * texelsPerUnit + 2.0f;
        return glm::ivec4(glm::floor(lo), glm::ceil(hi));
    };
    auto inMap = [&](glm::ivec4 r) {
        return glm::clamp(r - glm::ivec4(origin, origin), glm::ivec4(0), glm::ivec4(size));
    };
    auto addPart = [](std::vector<glm::ivec4>& list, glm::ivec4 r) {
        if (r.x < r.z && r.y < r.w) addRect(list, r);
    };
    auto area = [](const std::vector<glm::ivec4>& list) {
        int n = 0;
        for (const glm::ivec4& r : list) n += (r.z - r.x) * (r.w - r.y);
        return n;
    };
    std::uint64_t still = region, moved = region, members = region;
    int kept = 0, movingCount = 0;
    for (const DrawItem& it : casters_) {
        const MeshRenderer& m = *it.renderer;
        Vec3 lc = Vec3(lightView * Vec4(m.centre_, 1));
        if (std::abs(lc.x - c.x) > radius + m.radius_ || std::abs(lc.y - c.y) > radius + m.radius_ ||
            std::abs(lc.z - c.z) > depthRange + m.radius_)
            continue;
        casters_[kept++] = it;
        bool mv = moving(m);
        movingCount += mv;
        std::uint64_t& sig = mv ? moved : still;
        // By instance id, not address: a freed renderer's memory may hold a new one with the same
        // pose count, which would read as the same caster.
        sig = mix(sig, m.instanceId());
        sig = mix(sig, m.modelVersion_ * 8 + std::uint64_t(m.cachedKind_));
        if (mv) members = mix(members, m.instanceId());
    }
    casters_.resize(kept);
    stats_.shadowCasters = kept;
    stats_.movingCasters = movingCount;
    shadowMatrix_ = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f)) * lvp;
    const bool stillChanged = !shadowValid_ || still != stillSignature_;
    const std::uint64_t whole = mix(still, moved);
    if (!stillChanged && whole == shadowSignature_) return;
    const glm::ivec2 shift = origin - mapOrigin_;
    const bool full = !shadowValid_ || frame != shadowFrame_ ||
                      (shift != glm::ivec2(0) &&
                       (!texelSteps || std::abs(shift.x) >= size / 2 || std::abs(shift.y) >= size / 2));
    const bool scrolled = !full && shift != glm::ivec2(0);
    const bool copyAll = full || scrolled || members != movingMembers_;
    stillSignature_ = still;
    shadowSignature_ = whole;
    shadowFrame_ = frame;
    mapOrigin_ = origin;
    movingMembers_ = members;
    shadowValid_ = true;
    stats_.shadowMapRendered = true;
    // Still casters first, then the moving ones; one instanced draw per primitive in each part.
    std::sort(casters_.begin(), casters_.end(), [&](const DrawItem& a, const DrawItem& b) {
        bool ma = moving(*a.renderer), mb = moving(*b.renderer);
        if (ma != mb) return mb;
        return a.renderer->cachedKind_ < b.renderer->cachedKind_;
    });
    const int split = kept - movingCount;

    // The parts of the kept map to draw again: the strip a step uncovers, and the squares of the
    // casters that joined it, left it or changed.
    stillParts_.clear();
    if (stillChanged) {
        stillNext_.clear();
        for (int i = 0; i < split; ++i) {
            const MeshRenderer& m = *casters_[i].renderer;
            stillNext_.push_back(
                {m.instanceId(), m.modelVersion_ * 8 + std::uint64_t(m.cachedKind_), footprint(m)});
        }
        std::sort(stillNext_.begin(), stillNext_.end(),
                  [](const StillCaster& a, const StillCaster& b) { return a.id < b.id; });
        if (!full) {
            if (shift.x)
                addPart(stillParts_, shift.x > 0 ? glm::ivec4(size - shift.x, 0, size, size)
                                                 : glm::ivec4(0, 0, -shift.x, size));
            if (shift.y)
                addPart(stillParts_, shift.y > 0 ? glm::ivec4(0, size - shift.y, size, size)
                                                 : glm::ivec4(0, 0, size, -shift.y));
            auto was = stillCasters_.begin(), is = stillNext_.begin();
            while (was != stillCasters_.end() || is != stillNext_.end()) {
                if (is == stillNext_.end() || (was != stillCasters_.end() && was->id < is->id)) {
                    addPart(stillParts_, inMap(was++->rect));  // gone
                } else if (was == stillCasters_.end() || is->id < was->id) {
                    addPart(stillParts_, inMap(is++->rect));  // joined
                } else {
                    if (was->version != is->version) {
                        addPart(stillParts_, inMap(was->rect));
                        addPart(stillParts_, inMap(is->rect));
                    }
                    ++was, ++is;
                }
            }
        }
        std::swap(stillCasters_, stillNext_);
    }
    // Most of the map is new anyway: drawn whole.
    const bool redrawAll = full || area(stillParts_) * 2 > size * size;

    // Only the still casters whose squares meet a part can write its texels: the others are not
    // drawn for it (a strip a step uncovers is an eighth of the map).
    partCasters_.clear();
    partStarts_.assign(1, 0);
    if (!redrawAll)
        for (const glm::ivec4& r : stillParts_) {
            for (int i = 0; i < split; ++i) {
                const glm::ivec4 f = inMap(footprint(*casters_[i].renderer));
                if (f.x < r.z && r.x < f.z && f.y < r.w && r.y < f.w) partCasters_.push_back(casters_[i]);
            }
            partStarts_.push_back(int(partCasters_.size()));
        }
    casterData_.clear();
    for (const auto* list : {&casters_, &partCasters_})
        for (const DrawItem& it : *list) {
            const Mat4& model = it.renderer->model_;
            casterData_.insert(casterData_.end(), {model[0], model[1], model[2], model[3]});
        }
    backend_->uploadCasters(casterData_);
    // Runs of one primitive among items[first, end), whose instances start at `base`.
    auto drawRunsOf = [&](const std::vector<DrawItem>& items, int base, int first, int end) {
        while (first < end) {
            int kind = items[first].renderer->cachedKind_, last = first + 1;
            while (last < end && items[last].renderer->cachedKind_ == kind) ++last;
            backend_->drawCasters(base + first, last - first, MeshKind(kind));
            stats_.drawCalls++;
            first = last;
        }
    };
    auto drawRuns = [&](int first, int end) { drawRunsOf(casters_, 0, first, end); };
    using Map = RenderBackend::ShadowMap;
    const glm::ivec4 all(0, 0, size, size);
    backend_->sizeShadows(size);
    if (scrolled && !redrawAll) {
        // What is kept moves by whole texels, through the other map (restored whole below).
        const glm::ivec4 keptPart =
            glm::clamp(all - glm::ivec4(shift, shift), glm::ivec4(0), glm::ivec4(size));
        backend_->copyShadow(Map::Static, Map::Final, {&all, 1}, -shift);
        backend_->copyShadow(Map::Final, Map::Static, {&keptPart, 1});
    }
    if (redrawAll || !stillParts_.empty()) {
        backend_->beginShadow(Map::Static, lvp);
        if (redrawAll) {
            backend_->clearShadow(nullptr);
            drawRuns(0, split);
        } else {
            for (std::size_t k = 0; k < stillParts_.size(); ++k) {
                backend_->clearShadow(&stillParts_[k]);
                drawRunsOf(partCasters_, kept, partStarts_[k], partStarts_[k + 1]);
            }
        }
        backend_->endShadow();
        stats_.stillShadowsRendered = true;
        stats_.stillTexelsRedrawn = redrawAll ? size * size : area(stillParts_);
    }
    // The squares to restore from the still map: all of it, or where the still map changed and each
    // moving caster was and is.
    copyRects_.clear();
    if (copyAll || redrawAll) {
        copyRects_.push_back(all);
    } else {
        for (const glm::ivec4& r : stillParts_) addPart(copyRects_, r);
    }
    for (int i = split; i < kept; ++i) {
        MeshRenderer& m = *casters_[i].renderer;
        glm::ivec4 now = footprint(m);
        if (!copyAll && !redrawAll) addPart(copyRects_, inMap(unite(now, m.shadowRect_)));
        m.shadowRect_ = now;
    }
    stats_.shadowTexelsCopied = area(copyRects_);
    backend_->copyShadow(Map::Static, Map::Final, copyRects_);
    backend_->beginShadow(Map::Final, lvp);
    drawRuns(split, kept);
    backend_->endShadow();
}

void Renderer::render() {
    stats_ = {};
    ++frames_;
    if (!backend_) return;
    glm::ivec2 size = display_.drawableSize();
    if (size.x <= 0 || size.y <= 0) return;
    // Under an interface that hides it (the main menu, the loading screen) the 3D view is not drawn;
    // the shadow map is then redrawn when it shows again.
    Camera* cam = interfaceHidesView() ? nullptr : mainCamera();
    if (!cam) {
        shadowValid_ = false;
        if (record_) record_->clear();
    }
    // The 3D view at the render scale, into a smaller target scaled up to the display's afterwards.
    scaleInUse_ = chooseScale();
    const glm::ivec2 full = size;
    if (scaleInUse_ < 1 && cam)
        size = glm::max(glm::ivec2(glm::round(Vec2(full) * scaleInUse_)), glm::ivec2(1));
    const unsigned sceneTarget = size == full ? display_.framebuffer() : backend_->sceneTarget(size);
    backend_->beginFrame(sceneTarget, size, cam ? cam->backgroundColor : Color{0, 0, 0, 1});

    if (cam) {
        Node* cn = cam->node();
        Mat4 viewProj = cam->projectionMatrix(float(size.x) / float(size.y)) * cam->viewMatrix();
        Quat rot = cn->rotation();
        Vec3 eye = cn->position(), forward = rot * kForward;
        gather(viewProj, eye, forward);

        SceneConstants sc;
        sc.viewProj = viewProj;
        sc.eye = eye;
        sc.cameraRight = rot * kRight;
        sc.cameraUp = rot * kUp;
        Light* light = mainLight();
        if (light) {
            sc.lightDir = -light->direction();
            sc.lightColor = linear(light->color) * std::max(light->intensity, 0.0f);
            sc.ambientSky = linear(light->ambient);
        } else {
            sc.ambientSky = linear(settings_.fallbackAmbient);
        }
        sc.ambientGround = sc.ambientSky * Vec3(0.55f, 0.5f, 0.45f);
        bool shadows = light && light->shadows && settings_.shadows && light->shadowStrength > 0;
        if (shadows) {
            renderShadows(*light, *cam);
            float texel = 1.0f / float(std::clamp(settings_.shadowMapSize, 256, 4096));
            float worldTexel = 2 * std::max(settings_.shadowDistance, 1.0f) * texel;
            sc.shadowMatrix = shadowMatrix_;
            sc.shadowParams =
                Vec4(texel, std::clamp(light->shadowStrength, 0.0f, 1.0f), worldTexel * 1.5f, 1.0f);
        } else {
            shadowValid_ = false;
        }
        backend_->setScene(sc);

        // Opaque: near to far in coarse distance bands (a software rasterizer pays for every covered
        // pixel, so early depth rejection matters most), grouped by program, textures and mesh within
        // a band to cut state changes.
        order_.clear();
        const float farPlane = std::max(cam->farClipPlane, 1.0f);
        const float logFar = std::log2(1 + farPlane);
        for (std::uint32_t i = 0; i < opaque_.size(); ++i) {
            const DrawItem& it = opaque_[i];
            float d = std::clamp(it.depth, 0.0f, farPlane);
            auto band = std::uint64_t(std::log2(1 + d) / logFar * 31.0f);
            auto fine = std::uint64_t(d / farPlane * 65535.0f);
            // The textures' bits of the variant; the rest follows from the mesh or splits a run below.
            const int textures = it.variant & (RenderBackend::MainTex | RenderBackend::BumpMap);
            std::uint64_t key =
                band << 59 | std::uint64_t(textures) << 57 | std::uint64_t(it.mainTex & 0xfff) << 45 |
                std::uint64_t(it.bumpMap & 0xfff) << 33 | std::uint64_t(it.renderer->mirrored_) << 32 |
                std::uint64_t(it.renderer->cachedKind_) << 29 | fine << 13;
            order_.emplace_back(key, i);
        }
        std::sort(order_.begin(), order_.end());

        // Instance data for every mesh of the frame: the opaque ones in drawing order, then the blended.
        std::sort(blended_.begin(), blended_.end(),
                  [](const BlendItem& a, const BlendItem& b) { return a.depth > b.depth; });
        instanceData_.clear();
        for (auto [key, i] : order_) {
            const DrawItem& it = opaque_[i];
            appendInstance(instanceData_, *it.material, it.renderer->model_, it.renderer->normalCols_);
        }
        int instance = int(order_.size());
        for (BlendItem& b : blended_) {
            if (b.kind != BlendItem::Mesh) continue;
            const DrawItem& it = blendMeshes_[b.index];
            appendInstance(instanceData_, *it.material, it.renderer->model_, it.renderer->normalCols_);
            b.count = instance++;
        }
        // The few meshes held in view, grouped by state so that alike neighbours share a draw.
        auto state = [](const DrawItem& it) {
            return std::tuple(it.variant, it.mainTex, it.bumpMap, it.renderer->mirrored_,
                              it.renderer->cachedKind_);
        };
        std::sort(inView_.begin(), inView_.end(),
                  [&](const DrawItem& a, const DrawItem& b) { return state(a) < state(b); });
        const int firstInView = instance;
        for (const DrawItem& it : inView_)
            appendInstance(instanceData_, *it.material, it.renderer->model_, it.renderer->normalCols_);
        if (!instanceData_.empty()) backend_->uploadInstances(instanceData_);
        highlights_.clear();
        if (markedMeshes_ > 0) {
            for (std::size_t k = 0; k < order_.size(); ++k)
                if (opaque_[order_[k].second].renderer->highlight > 0)
                    highlights_.push_back({int(k), &opaque_[order_[k].second]});
            for (const BlendItem& b : blended_)
                if (b.kind == BlendItem::Mesh && blendMeshes_[b.index].renderer->highlight > 0)
                    highlights_.push_back({b.count, &blendMeshes_[b.index]});
        }
        if (record_) {
            record_->clear();
            auto note = [&](const DrawItem& it, bool blended) {
                const MeshRenderer& m = *it.renderer;
                record_->push_back({MeshKind(m.cachedKind_), blended, m.mirrored_,
                                    (it.variant & RenderBackend::MainTex) ? it.mainTex : 0u, m.model_,
                                    it.material->color, it.material->tiling});
            };
            for (auto [key, i] : order_) note(opaque_[i], false);
            for (const BlendItem& b : blended_)
                if (b.kind == BlendItem::Mesh) note(blendMeshes_[b.index], true);
            for (const DrawItem& it : inView_) note(it, false);
        }

        // Neighbours in the order with the same band and state go in one instanced draw.
        backend_->beginOpaque();
        auto sameDraw = [&](std::size_t a, std::size_t b) {
            return order_[a].first >> 29 == order_[b].first >> 29 &&
                   opaque_[order_[a].second].variant == opaque_[order_[b].second].variant;
        };
        for (std::size_t first = 0; first < order_.size();) {
            std::size_t end = first + 1;
            while (end < order_.size() && sameDraw(end, first)) ++end;
            const DrawItem& it = opaque_[order_[first].second];
            const MeshRenderer& m = *it.renderer;
            backend_->drawMeshes(int(first), int(end - first), MeshKind(m.cachedKind_), it.variant,
                                 it.mainTex, it.bumpMap, m.mirrored_);
            stats_.drawCalls++;
            stats_.meshes += int(end - first);
            stats_.triangles += backend_->triangles(MeshKind(m.cachedKind_)) * int(end - first);
            first = end;
        }

        // Blended: far to near.
        if (!blended_.empty()) {
            if (!particleData_.empty()) backend_->uploadParticles(particleData_);
            if (!lineData_.empty()) backend_->uploadLines(lineData_);
            backend_->beginBlended();
            for (const BlendItem& b : blended_) {
                switch (b.kind) {
                    case BlendItem::Mesh: {
                        const DrawItem& it = blendMeshes_[b.index];
                        const MeshRenderer& m = *it.renderer;
                        backend_->drawMeshes(b.count, 1, MeshKind(m.cachedKind_), it.variant, it.mainTex,
                                             it.bumpMap, m.mirrored_);
                        stats_.meshes++;
                        stats_.triangles += backend_->triangles(MeshKind(m.cachedKind_));
                        break;
                    }
                    case BlendItem::Particles:
                        backend_->drawParticles(b.index, b.count);
                        stats_.triangles += 2 * b.count;
                        break;
                    case BlendItem::Line:
                        backend_->drawLine(b.index, b.count, b.color);
                        stats_.triangles += b.count - 2;
                        break;
                }
                stats_.drawCalls++;
            }
        }

        // Outlines over the world, before the held tools clear its depth (and cover what they cover).
        if (!highlights_.empty()) drawHighlights(size);

        if (!inView_.empty()) {
            backend_->beginInView();
            for (std::size_t first = 0; first < inView_.size();) {
                std::size_t end = first + 1;
                while (end < inView_.size() && state(inView_[end]) == state(inView_[first])) ++end;
                const DrawItem& it = inView_[first];
                const MeshRenderer& m = *it.renderer;
                backend_->drawMeshes(firstInView + int(first), int(end - first), MeshKind(m.cachedKind_),
                                     it.variant, it.mainTex, it.bumpMap, m.mirrored_);
                stats_.drawCalls++;
                stats_.meshes += int(end - first);
                stats_.triangles += backend_->triangles(MeshKind(m.cachedKind_)) * int(end - first);
                first = end;
            }
        }
    }

    if (size != full) backend_->present(sceneTarget, size, display_.framebuffer(), full);
    runCaptures(false);
    if (ui_ && !ui_->cmds.empty()) {
        stats_.uiQuads = backend_->drawUi(*ui_, uiSpace());
        stats_.drawCalls++;
    }
    runCaptures(true);
    if (frames_ % 300 == 0) backend_->sweepTextures(std::uint64_t(std::max(settings_.idlePictureFrames, 0)));
    backend_->setIdlePictureFrames(std::uint64_t(std::max(settings_.idlePicturesOnLoad, 0)));
    stats_.textures = int(backend_->textureCount());
    backend_->endFrame();
    if (!glErrorLogged_)
        if (unsigned e = backend_->error()) {
            glErrorLogged_ = true;
            Log::error("renderer: GL error " + std::to_string(e) + " in a frame (reported once)");
        }
}

void Renderer::drawHighlights(glm::ivec2 size) {
    using Shape = RenderBackend::HighlightShape;
    // 4 px at 720 lines, as thick on every screen.
    const float width = std::max(2.5f, 4.0f * float(size.y) / 720.0f);
    backend_->beginHighlights();
    for (const auto& [instance, item] : highlights_) {
        const MeshRenderer& m = *item->renderer;
        auto kind = MeshKind(m.cachedKind_);
        Shape shape = kind == MeshKind::Box || kind == MeshKind::Plane || kind == MeshKind::Quad
                          ? Shape::FaceEdges
                          : Shape::Silhouette;
        if (item->material->transparent() && (item->variant & RenderBackend::MainTex))
            shape = Shape::PictureEdge;
        Vec2 tiling = item->material->tiling;  // the faces' edges are found in untiled texture space
        for (int i = 0; i < 2; ++i)
            if (std::abs(tiling[i]) < 1e-4f) tiling[i] = 1;
        backend_->drawHighlight(instance, kind, shape, std::min(m.highlight, 1.0f), width, tiling,
                                (item->variant & RenderBackend::MainTex) ? item->mainTex : 0u, m.mirrored_);
        stats_.drawCalls++;
        stats_.highlighted++;
    }
    backend_->endHighlights();
    highlights_.clear();
}

float Renderer::chooseScale() {
    const float top = std::clamp(settings_.renderScale, 0.25f, 1.0f);
    if (!settings_.autoRenderScale) {
        autoScale_ = 1;  // the automatic mode starts from the top again
        slowFrames_ = quickFrames_ = 0;
        return top;
    }
    // Frame to frame, as the player sees them; a step waits for a run of frames, so one hitch (a
    // house load) changes nothing.
    const double dt = world_.time().unscaledDeltaTime;
    slowFrames_ = dt > 1.0 / 30 ? slowFrames_ + 1 : 0;
    quickFrames_ = dt > 0 && dt < 1.0 / 45 ? quickFrames_ + 1 : 0;
    if (slowFrames_ >= 20 && autoScale_ > 0.5f) autoScale_ -= 0.25f, slowFrames_ = 0;
    if (quickFrames_ >= 180 && autoScale_ < top) autoScale_ += 0.25f, quickFrames_ = 0;
    autoScale_ = std::clamp(autoScale_, std::min(0.5f, top), top);
    return autoScale_;
}

Image Renderer::captureImage() const {
    if (!backend_) return {};
    return backend_->readPixels(display_.framebuffer(), display_.drawableSize());
}

void Renderer::captureToFile(const std::filesystem::path& file, int framesLater, bool withInterface) {
    std::filesystem::path full = file.is_relative() ? AppServices::dataFolder() / file : file;
    captures_.push_back({full, std::max(framesLater, 0), withInterface});
}

void Renderer::runCaptures(bool interfaceDrawn) {
    if (captures_.empty()) return;
    Image shot;
    for (auto& c : captures_) {
        if (c.withInterface != interfaceDrawn) continue;
        if (c.framesLeft-- > 0) continue;
        if (shot.rgba.empty()) shot = captureImage();
        if (savePng(shot, c.file)) Log::info("screen captured to " + c.file.string());
    }
    std::erase_if(captures_, [](const Capture& c) { return c.framesLeft < 0; });
}

}  // namespace th
