/*
 * Draws instanced meshes, highlights, shadow maps, particles, lines and UI quads through desktop
 * OpenGL 3.3 or OpenGL ES 3.0. init makes the shared buffers and vertex arrays; shader programs
 * and picture textures are made on first use. Within a frame, an upload call fills a streamed
 * buffer, a begin call sets blend, depth and sampler state, and draw calls then pick ranges of
 * that buffer, so they depend on both having run. current_, boundVao_, boundTex_ and frontFaceCw_
 * mirror GL state to skip repeated calls, so code that changes that state directly must update or
 * reset them too.
 */
#include "platform/render/render_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/png.h"

namespace th {

// A program is compiled and linked the first time something draws with it, so a launch pays only for
// the ones its first frames use (the main menu draws the UI alone).
struct RenderBackend::Program {
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    std::string defines;
    std::string label;
    // False for programs whose uniforms come from elsewhere: depth takes its matrix from
    // beginShadow, ui its transform from drawUi. useProgram then leaves the scene constants alone,
    // which for depth would otherwise replace the light's matrix with the camera's.
    bool usesScene = true;
    bool failed = false;  // logged once; its draws are skipped
    GLuint id = 0;
    // The sceneVersion_ whose constants this program last received. The all-ones start differs
    // from any version a counter realistically reaches, so the first use sends them.
    std::uint64_t sceneStamp = ~0ull;
    // Locations stay -1 when the linked program has no such uniform, either because its source
    // lacks it or because the compiler dropped it as unused.
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1, cameraPos = -1,
          shadowMatrix = -1, shadowParams = -1, cameraRight = -1, cameraUp = -1, color = -1, uiToClip = -1,
          highlight = -1, tiling = -1;
    ~Program() {
        if (id) glDeleteProgram(id);
    }
};

namespace {

// Returns 0 on failure, after logging the driver's message under the program's label;
// glCreateShader never gives 0 for a shader it made, so callers can test the result as a flag.
GLuint compileStage(GLenum stage, const std::string& source, const char* label) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        Log::error(std::string("renderer: shader ") + label + " does not compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The #version line has to come before anything else in a shader, so the defines follow it and the
// source follows them. GLSL ES has no default precision for float in fragment shaders nor for
// sampler2DShadow, hence the extra lines there.
std::string header(bool gles, const char* defines) {
    std::string h = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                           "precision highp sampler2DShadow;\n"
                         : "#version 330 core\n";
    return h + defines;
}

}  // namespace

// Compiles and links once. Later calls return at the first line: true with an id, false after a
// failure, so a broken shader costs one attempt and one log line rather than a retry on each draw.
// On success the program is left current.
bool RenderBackend::build(Program& p) {
    if (p.id || p.failed) return p.id != 0;
    GLuint v = compileStage(GL_VERTEX_SHADER, header(gles_, p.defines.c_str()) + p.vertex, p.label.c_str());
    GLuint f =
        compileStage(GL_FRAGMENT_SHADER, header(gles_, p.defines.c_str()) + p.fragment, p.label.c_str());
    // Both stages are compiled before this test, so one run logs the errors of both. Whichever
    // stage did succeed is freed here, as no program will own it.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        p.failed = true;
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // Deleting an attached shader just marks it; GL frees it when the program goes. That leaves
    // the program id as the one thing Program has to release.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(id, sizeof log - 1, nullptr, log);
        Log::error(std::string("renderer: program ") + p.label + " does not link: " + log);
        glDeleteProgram(id);
        p.failed = true;
        return false;
    }
    p.id = id;
    auto loc = [&](const char* n) { return glGetUniformLocation(id, n); };
    p.viewProj = loc("uViewProj");
    p.lightDir = loc("uLightDir");
    p.lightColor = loc("uLightColor");
    p.ambientSky = loc("uAmbientSky");
    p.ambientGround = loc("uAmbientGround");
    p.cameraPos = loc("uCameraPos");
    p.shadowMatrix = loc("uShadowMatrix");
    p.shadowParams = loc("uShadowParams");
    p.cameraRight = loc("uCameraRight");
    p.cameraUp = loc("uCameraUp");
    p.color = loc("uColor");
    p.uiToClip = loc("uUiToClip");
    p.highlight = loc("uHighlight");
    p.tiling = loc("uTiling");
    // glUniform1i writes to the program in use, so this one must be current first. current_ is set
    // along with it; otherwise useProgram would compare against the previous program and could
    // skip a switch that is needed.
    glUseProgram(id);
    current_ = &p;
    // Sampler units are fixed for the life of the program: 0 for the main or UI picture, 1 for the
    // bump map, 2 for the shadow map. bindTexture's callers use the same numbers, so a change here
    // has to be made there as well.
    if (GLint u = loc("uMainTex"); u >= 0) glUniform1i(u, 0);
    if (GLint u = loc("uTex"); u >= 0) glUniform1i(u, 0);
    if (GLint u = loc("uBumpMap"); u >= 0) glUniform1i(u, 1);
    if (GLint u = loc("uShadowMap"); u >= 0) glUniform1i(u, 2);
    return true;
}

// Gives null if setup reported a GL error; the half-built backend is then destroyed on return,
// which releases what it had made. A GL context must be current here and for as long as the object
// lives.
std::unique_ptr<RenderBackend> RenderBackend::create(bool gles) {
    std::unique_ptr<RenderBackend> b(new RenderBackend());
    if (!b->init(gles)) return nullptr;
    return b;
}

bool RenderBackend::init(bool gles) {
    gles_ = gles;
    // Stores the sources and defines without touching GL; build does the work at the first draw.
    // The vertex and fragment pointers are kept, not copied, so they must outlive the program.
    auto recipe = [](const char* vs, const char* fs, std::string defines, std::string label) {
        auto p = std::make_unique<Program>();
        p->vertex = vs, p->fragment = fs, p->defines = std::move(defines), p->label = std::move(label);
        return p;
    };
    // The array index is itself the set of feature bits, so drawMeshes can use a material's
    // variant directly as the subscript. For example, MainTex | Specular selects the program
    // compiled with MAIN_TEX and SPECULAR defined and the other two absent.
    for (int v = 0; v < kLitVariants; ++v) {
        std::string defines, label = "lit";
        if (v & MainTex) defines += "#define MAIN_TEX 1\n", label += "+texture";
        if (v & BumpMap) defines += "#define BUMP_MAP 1\n", label += "+normal map";
        if (v & Specular) defines += "#define SPECULAR 1\n", label += "+specular";
        if (v & FlatFaces) defines += "#define FLAT_FACES 1\n", label += " (flat faces)";
        lit_[v] = recipe(shaders::kLitVertex, shaders::kLitFragment, std::move(defines), std::move(label));
    }
    // Uses the same vertex source as the lit programs, so that highlight and surface arrive at the
    // same depth; beginHighlights relies on it.
    highlight_ =
        recipe(shaders::kLitVertex, shaders::kHighlightFragment, "#define HIGHLIGHT 1\n", "highlight");
    depth_ = recipe(shaders::kDepthVertex, shaders::kDepthFragment, "", "depth");
    particle_ = recipe(shaders::kParticleVertex, shaders::kParticleFragment, "", "particles");
    line_ = recipe(shaders::kLineVertex, shaders::kLineFragment, "", "lines");
    ui_ = recipe(shaders::kUiVertex, shaders::kUiFragment, "", "ui");
    depth_->usesScene = false;
    ui_->usesScene = false;
    glUseProgram(0);

    // Every primitive in one vertex and one index buffer.
    std::vector<MeshVertex> verts;
    std::vector<std::uint32_t> idx;
    for (int k = 0; k < int(MeshKind::Count); ++k) {
        MeshData m = buildMesh(MeshKind(k));
        // Indices in a mesh count from its own first vertex, so they are shifted by the vertices
        // already stored. If the first mesh has 24 vertices and 36 indices, the second gets range
        // first = 36 and its index 0 is stored as 24. That lets one vertex array serve every mesh
        // kind.
        auto base = std::uint32_t(verts.size());
        ranges_[k] = {int(idx.size()), int(m.indices.size())};
        verts.insert(verts.end(), m.vertices.begin(), m.vertices.end());
        for (auto i : m.indices) idx.push_back(base + i);
    }
    glGenBuffers(1, &meshVbo_);
    // This binding has to last until the caster attributes are set further down:
    // glVertexAttribPointer captures whatever buffer is bound to GL_ARRAY_BUFFER at the call.
    // Binding an element buffer or another vertex array does not disturb it.
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &meshIbo_);
    glGenBuffers(1, &instanceStream_.buffer);
    glGenBuffers(1, &casterStream_.buffer);
    auto attrib = [](GLuint i, int n, std::size_t offset) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offset));
    };
    // The lit meshes read every vertex attribute plus ten per instance; shadow casters read positions
    // and four per instance.
    glGenVertexArrays(1, &meshVao_);
    glBindVertexArray(meshVao_);
    // The element buffer binding belongs to the vertex array, so it is made after the array is
    // bound, and made again for casterVao_. The index data itself is uploaded once.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(2, 4, offsetof(MeshVertex, tangent));
    attrib(3, 2, offsetof(MeshVertex, uv));
    // Just the enable and the divisor are set here. The pointers for attributes 4 and up depend on
    // the first instance of a run, so pointInstances sets them before each draw. Divisor 1
    // advances an attribute once per instance instead of once per vertex.
    for (int i = 0; i < shaders::kInstanceVec4s; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribDivisor(4 + i, 1);
    }
    glGenVertexArrays(1, &casterVao_);
    glBindVertexArray(casterVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo_);
    attrib(0, 3, offsetof(MeshVertex, position));
    for (int i = 0; i < shaders::kCasterVec4s; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribDivisor(4 + i, 1);
    }

    // Particles: one corner strip, instanced.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &cornerVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glGenBuffers(1, &particleStream_.buffer);
    // Attributes 1 and 2 advance per particle; their pointers wait for drawParticles, which knows
    // the first particle of the run.
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &lineVao_);
    glBindVertexArray(lineVao_);
    glGenBuffers(1, &lineStream_.buffer);
    // Unlike the instance streams, the line and UI pointers are set once. They refer to the
    // buffer's name, and Stream::upload replaces the storage behind that name without changing it,
    // so the vertex arrays stay valid as the buffers grow.
    glBindBuffer(GL_ARRAY_BUFFER, lineStream_.buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiStream_.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, uiStream_.buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Four bytes per colour, normalized, so the shader sees 255 as 1.0. drawUi makes these bytes
    // from its float colours.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, mode)));
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(0);

    // Makes a square texture of one colour, side texels wide. Samplers bound at draw time override
    // the filters set here.
    auto solid = [](const std::uint8_t rgba[4], int side = 1) {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < side * side; ++i) texels.insert(texels.end(), rgba, rgba + 4);
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return t;
    };
    const std::uint8_t white[4] = {255, 255, 255, 255}, flat[4] = {128, 128, 255, 255};
    white_ = solid(white);
    flatNormal_ = solid(flat);
    uiWhite_ = solid(white, 3);  // a side that is no power of two, as every UI picture's (see upload)

    // A bound sampler object overrides a texture's own filter and wrap settings. Meshes thus
    // repeat and use mip levels while the UI clamps at the edges, and one texture can serve both
    // without its parameters being changed.
    glGenSamplers(1, &meshSampler_);
    glSamplerParameteri(meshSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(meshSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(meshSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(meshSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenSamplers(1, &uiSampler_);
    glSamplerParameteri(uiSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(uiSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(uiSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(uiSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // 1 x 1 shadow maps until the first real one, so the shadow sampler is always complete. 16-bit
    // depth: over the light's depth range that is still far finer than a shadow texel, and the two
    // 1024 x 1024 maps take half the memory of 24-bit ones (whose texels are 32 bits).
    glGenTextures(2, shadowTex_);
    glGenFramebuffers(2, shadowFbo_);
    for (unsigned tex : shadowTex_) {
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, a lookup gives the result of testing a reference depth against the
        // stored one instead of the depth itself, which sampler2DShadow requires. These settings
        // live on the texture, so unit 2 must have no sampler object bound while it is read.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    shadowSize_ = 1;
    glBindTexture(GL_TEXTURE_2D, 0);
    // glGetError reports errors recorded since it was last asked, so one left over from before
    // init fails the setup as well.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        Log::error("renderer: GL error " + std::to_string(e) + " while setting up");
        return false;
    }
    return true;
}

// The GL context must still be current, both for this body and for the Program destructors that
// run after it, when the members are destroyed. GL ignores the name 0 in these delete calls, so
// the destructor also works after an init that stopped with an error.
RenderBackend::~RenderBackend() {
    if (lastFrame_) glDeleteSync(static_cast<GLsync>(lastFrame_));
    for (auto& [img, e] : textures_) glDeleteTextures(1, &e.name);
    GLuint tex[] = {white_, flatNormal_, uiWhite_, shadowTex_[0], shadowTex_[1]};
    glDeleteTextures(GLsizei(std::size(tex)), tex);
    glDeleteFramebuffers(2, shadowFbo_);
    // These three objects are made together on the first sceneTarget call, so one test covers
    // them.
    if (sceneFbo_) {
        glDeleteFramebuffers(1, &sceneFbo_);
        GLuint rbs[] = {sceneColor_, sceneDepth_};
        glDeleteRenderbuffers(2, rbs);
    }
    GLuint samplers[] = {meshSampler_, uiSampler_};
    glDeleteSamplers(2, samplers);
    GLuint bufs[] = {meshVbo_,           meshIbo_,         cornerVbo_, particleStream_.buffer,
                     lineStream_.buffer, uiStream_.buffer, uiIbo_};
    glDeleteBuffers(7, bufs);
    GLuint vaos[] = {meshVao_, particleVao_, lineVao_, uiVao_};
    glDeleteVertexArrays(4, vaos);
}

// Replaces the buffer's contents from byte 0, so draws must use ranges of the latest upload; draws
// already issued keep the old storage. Capacity at least doubles when it must grow: from 100
// bytes, a need of 150 gives 200 and a need of 500 gives 500. With no data the storage is still
// renewed but nothing is written. The buffer stays bound to target.
void RenderBackend::Stream::upload(unsigned target, const void* data, std::size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);  // orphans last frame's data
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

// Starts drawing into the given framebuffer and remembers it with its size, so that the shadow
// functions can return to it. clear.a is not used; alpha is cleared to 1.
void RenderBackend::beginFrame(unsigned framebuffer, glm::ivec2 size, Color clear) {
    framebuffer_ = framebuffer;
    size_ = size;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the scissor box and the write masks, so these are reset first. Otherwise a
    // scissor or a disabled depth mask left from the last frame would leave part of the old
    // picture or depth behind.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // From here to the end the cached state is forgotten, as code outside the renderer may have
    // changed GL between frames. -1 matches neither winding and ~0u is not expected as a texture
    // name, so the next setFrontFace and bindTexture calls reach GL.
    frontFaceCw_ = -1;
    current_ = nullptr;
    glUseProgram(0);
    boundVao_ = 0;
    glBindVertexArray(0);
    for (int u = 0; u < 3; ++u) boundTex_[u] = ~0u;
}

// Gives an offscreen framebuffer of the wanted size, keeping the same objects and renewing their
// storage when the size changes; the old contents are then lost. It is left bound after a resize
// but not on the early return, so the caller should go through beginFrame before drawing.
// Renderbuffers cannot be sampled, so present gets the picture out by a blit.
unsigned RenderBackend::sceneTarget(glm::ivec2 size) {
    if (size == sceneSize_ && sceneFbo_) return sceneFbo_;
    if (!sceneFbo_) {
        glGenFramebuffers(1, &sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneSize_ = size;
    return sceneFbo_;
}

// Copies the colour, stretched if the sizes differ, then makes the destination the current target.
// Updating framebuffer_ and size_ matters: a later endShadow would otherwise go back to the source
// framebuffer and its viewport.
void RenderBackend::present(unsigned from, glm::ivec2 fromSize, unsigned to, glm::ivec2 toSize) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Blits are cut by the scissor box as well.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, fromSize.x, fromSize.y, 0, 0, toSize.x, toSize.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
    glViewport(0, 0, toSize.x, toSize.y);
    framebuffer_ = to;
    size_ = toSize;
}

// Copies the constants and bumps the version; no GL call is made. Each scene program picks them up
// the next time it is used, so programs that draw nothing cost nothing, and changing the scene
// between draws in one frame works.
void RenderBackend::setScene(const SceneConstants& scene) {
    scene_ = scene;
    ++sceneVersion_;
}

// Makes p current and brings its scene uniforms up to date; false means the draw must be skipped.
// Uniform values are stored per program, so the stamp is compared per program too: after one
// setScene, ten draws with the same program send the constants once.
bool RenderBackend::useProgram(Program& p) {
    // build may already have made p current and set current_, in which case the test below skips a
    // second glUseProgram.
    if (!build(p)) return false;
    if (current_ != &p) {
        glUseProgram(p.id);
        current_ = &p;
    }
    if (!p.usesScene || p.sceneStamp == sceneVersion_) return true;
    p.sceneStamp = sceneVersion_;
    const SceneConstants& s = scene_;
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &s.viewProj[0][0]);
    if (p.lightDir >= 0) glUniform3fv(p.lightDir, 1, &s.lightDir.x);
    if (p.lightColor >= 0) glUniform3fv(p.lightColor, 1, &s.lightColor.x);
    if (p.ambientSky >= 0) glUniform3fv(p.ambientSky, 1, &s.ambientSky.x);
    if (p.ambientGround >= 0) glUniform3fv(p.ambientGround, 1, &s.ambientGround.x);
    if (p.cameraPos >= 0) glUniform3fv(p.cameraPos, 1, &s.eye.x);
    if (p.shadowMatrix >= 0) glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, &s.shadowMatrix[0][0]);
    if (p.shadowParams >= 0) glUniform4fv(p.shadowParams, 1, &s.shadowParams.x);
    if (p.cameraRight >= 0) glUniform3fv(p.cameraRight, 1, &s.cameraRight.x);
    if (p.cameraUp >= 0) glUniform3fv(p.cameraUp, 1, &s.cameraUp.x);
    return true;
}

// An early return leaves the active texture unit as it was, so code calling glBindTexture itself
// must choose the unit first, as upload does, or forget the whole cache afterwards, as sizeShadows
// does.
void RenderBackend::bindTexture(int unit, unsigned name) {
    if (boundTex_[unit] == name) return;
    boundTex_[unit] = name;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, name);
}

void RenderBackend::setFrontFace(bool cw) {
    if (frontFaceCw_ == int(cw)) return;
    frontFaceCw_ = int(cw);
    glFrontFace(cw ? GL_CW : GL_CCW);
}

// Levels 1 ... of the bound texture from its RGBA8 level 0, each the 2 x 2 average of the one above
// (rounded; an odd edge repeats its last texel), as glGenerateMipmap makes them. On a software
// rasterizer that call compiles a blit program on its first use (about 0.1 s) and draws every level.
// Gives the last level. A one-channel picture gets no chain.
int RenderBackend::uploadMipChain(const Image& level0) {
    // Returning 0 makes upload set the maximum level to 0, and a texture whose only level is 0
    // counts as complete even under a mipmapping sampler.
    if (level0.channels != 4) return 0;
    int w = level0.width, h = level0.height, level = 0;
    const std::uint8_t* src = level0.rgba.data();
    std::vector<std::uint8_t> above, below;
    while (w > 1 || h > 1) {
        // Each side halves, rounding down, and stops at 1: 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1, so
        // 3 is returned.
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        below.resize(std::size_t(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            // The clamps act once a side has shrunk to 1: for a level 4 wide and 1 high, r1
            // becomes the same row as r0 and the average is effectively of two texels.
            const std::uint8_t* r0 = src + std::size_t(std::min(2 * y, h - 1)) * w * 4;
            const std::uint8_t* r1 = src + std::size_t(std::min(2 * y + 1, h - 1)) * w * 4;
            std::uint8_t* out = &below[std::size_t(y) * nw * 4];
            for (int x = 0; x < nw; ++x) {
                const std::size_t x0 = std::size_t(std::min(2 * x, w - 1)) * 4;
                const std::size_t x1 = std::size_t(std::min(2 * x + 1, w - 1)) * 4;
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] =
                        std::uint8_t((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
            }
        }
        w = nw, h = nh;
        glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        // After the swap, above holds the level just made and src must follow it. For the first
        // pass src pointed into the image itself, which is not modified; the two vectors then take
        // turns, reusing their memory.
        above.swap(below);
        src = above.data();
    }
    return level;
}

// Fills e's texture from img, making the GL name if there is none and reusing it otherwise. False
// means nothing was uploaded: an unsupported channel count, no pixels and no file to read them
// from, or a file that no longer loads at the same size. The caller then drops the entry.
bool RenderBackend::upload(TextureEntry& e, const Image& img, bool mipmapped) {
    if (img.channels != 1 && img.channels != 4) return false;
    const Image* pixels = &img;
    std::optional<Image> reread;  // a file's picture whose pixels were freed after an earlier upload
    if (!img.hasPixels()) {
        if (img.file.empty()) return false;
        reread = loadImage(img.file);
        if (!reread || reread->width != img.width || reread->height != img.height) return false;
        pixels = &*reread;
    }
    if (!e.name) glGenTextures(1, &e.name);
    // The bind goes straight to unit 0, past bindTexture, because the texture must be bound even
    // if the cache already lists it on unit 0 while another unit is active. The cache is then
    // corrected by hand.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, e.name);
    boundTex_[0] = e.name;
    const bool single = img.channels == 1;
    // GL expects rows to start at multiples of 4 bytes by default. A one-channel picture 5 texels
    // wide has 5-byte rows, which would be read skewed; RGBA rows are multiples of 4 anyway.
    glPixelStorei(GL_UNPACK_ALIGNMENT, single ? 1 : 4);
    // The software rasterizer compiles a shader variant for each kind of texture a draw samples, the
    // kinds told apart by format and by whether each side is a power of two (30-70 ms each, the first
    // time: most of the main menu's first frame). So a UI picture gets sides that are not: one more
    // column or row, a copy of the last, which clamped bilinear sampling of the picture never tells
    // apart, and every UI picture shares one variant.
    auto pow2 = [](int n) { return n > 0 && (n & (n - 1)) == 0; };
    const int w = img.width + (!mipmapped && !single && pow2(img.width) ? 1 : 0);
    const int h = img.height + (!mipmapped && !single && pow2(img.height) ? 1 : 0);
    // The part of the texture the picture itself covers. A UI picture 64 x 48 is stored as 65 x 48
    // and gets (64/65, 1); drawUi multiplies its coordinates by this so that u = 1 still means the
    // picture's right edge.
    e.uvScale = {float(img.width) / float(w), float(img.height) / float(h)};
    if (w == img.width && h == img.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, single ? GL_R8 : GL_RGBA8, w, h, 0, single ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels->rgba.data());
    } else {
        std::vector<std::uint8_t> padded(std::size_t(w) * std::size_t(h) * 4);
        const std::size_t row = std::size_t(img.width) * 4;
        for (int y = 0; y < h; ++y) {
            // The added last row, if there is one, rereads the picture's last row; the added
            // column below copies the last 4 bytes of each row, which is its last texel. Padding
            // is limited to four-channel pictures, so 4 bytes per texel holds here.
            const std::uint8_t* from = pixels->rgba.data() + std::size_t(std::min(y, img.height - 1)) * row;
            std::uint8_t* to = padded.data() + std::size_t(y) * std::size_t(w) * 4;
            std::copy(from, from + row, to);
            if (w > img.width) std::copy(from + row - 4, from + row, to + row);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
    }
    // Levels beyond the ones supplied must be excluded, or GL treats the texture as incomplete
    // under a mipmapping sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipmapped ? uploadMipChain(*pixels) : 0);
    e.version = img.version;
    e.mipmapped = mipmapped;
    // The GL copy is the one in use; a file's picture can be read again, so its pixels need not stay.
    // Images are only ever made mutable; the renderer holds them const so it cannot change their
    // pixels by mistake, and this is the one place that frees them on purpose.
    if (!img.file.empty()) std::vector<std::uint8_t>().swap(const_cast<Image&>(img).rgba);
    return true;
}

// Returns a texture name for the picture, uploading when it is new, its version changed, or a mip
// chain is wanted and the stored copy has none. Null, empty or failed pictures give a white
// texture with a uvScale of 1. The cache is keyed by address but holds its owner weakly, so it
// does not keep images alive. A failed entry is erased, so the next call tries again.
unsigned RenderBackend::texture(const std::shared_ptr<const Image>& image, bool mipmapped, Vec2* uvScale) {
    if (uvScale) *uvScale = Vec2(1.0f);
    if (!image || image->width <= 0 || image->height <= 0) return mipmapped ? white_ : uiWhite_;
    auto it = textures_.find(image.get());
    const bool fresh = it == textures_.end();
    if (fresh) {
        // A new picture often replaces ones just let go (a house for another): their GL copies go first.
        sweepTextures(mipmapped ? idlePictureFrames_ : 0);
        it = textures_.try_emplace(image.get()).first;
    }
    TextureEntry& e = it->second;
    e.usedFrame = frame_;
    const bool stale = fresh || e.owner.expired();  // a new image, or a new one where a freed one lived
    if (!stale && e.version == image->version && (e.mipmapped || !mipmapped)) {
        if (uvScale) *uvScale = e.uvScale;
        return e.name;
    }
    // An entry found under a reused address keeps its GL name and gets new contents, but its old
    // version and mip flag say nothing about the new image, so stale bypasses both.
    if (stale) e.owner = image;
    // A mesh's picture keeps its chain.
    if (upload(e, *image, mipmapped || (!stale && e.mipmapped))) {
        if (uvScale) *uvScale = e.uvScale;
        return e.name;
    }
    if (e.name) deleteTexture(e.name);
    textures_.erase(it);
    return mipmapped ? white_ : uiWhite_;
}

void RenderBackend::deleteTexture(unsigned name) {
    // GL unbinds a deleted texture, and may give its name to the next one made.
    for (unsigned& bound : boundTex_)
        if (bound == name) bound = 0;
    glDeleteTextures(1, &name);
}

// Drops textures whose image is gone, and, when idleFrames is not 0, UI pictures unused for at
// least that many frames. With idleFrames = 60 and frame_ = 100, one last used in frame 40 goes
// and one used in frame 41 stays.
void RenderBackend::sweepTextures(std::uint64_t idleFrames) {
    auto idle = [&](const TextureEntry& e) {
        if (idleFrames == 0 || e.mipmapped || frame_ - e.usedFrame < idleFrames) return false;
        auto image = e.owner.lock();
        // A live picture is dropped just when its pixels were freed and a file remains, so that
        // the next texture call can read it again. Pictures still holding pixels are kept.
        return image && !image->file.empty() && !image->hasPixels();
    };
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired() || idle(it->second)) {
            deleteTexture(it->second.name);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// State for lit meshes. It also undoes what highlights, blended draws and drawUi leave behind,
// such as the UI sampler on unit 0 and disabled culling, so mesh drawing should begin here. The
// depth test itself comes from beginFrame.
void RenderBackend::beginOpaque() {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    if (boundVao_ != meshVao_) glBindVertexArray(boundVao_ = meshVao_);
    glBindSampler(0, meshSampler_);
    glBindSampler(1, meshSampler_);
    // No sampler object here: meshSampler_ would override the shadow texture's compare mode and
    // break the shadow lookup.
    glBindSampler(2, 0);
    bindTexture(2, shadowTex_[int(ShadowMap::Final)]);
}

// Blended surfaces are tested against the depth already drawn but do not write their own, so they
// do not hide one another and must be drawn back to front, after the opaque ones. The alpha
// factors leave the target's alpha as it was.
void RenderBackend::beginBlended() {
    beginOpaque();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
}

// Opaque meshes drawn after this cover the scene whatever their distance, while still hiding one
// another correctly. beginOpaque has to come first, since the clear does nothing while depth
// writes are off.
void RenderBackend::beginInView() {
    beginOpaque();
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RenderBackend::uploadInstances(const std::vector<Vec4>& data) {
    instanceStream_.upload(GL_ARRAY_BUFFER, data.data(), data.size() * sizeof(Vec4));
}

// Points the per-instance attributes (4 ...) of vao at the run starting at instance `first`; GLES 3.0
// has no base instance, so the offset goes into the pointers.
void RenderBackend::pointInstances(unsigned vao, const Stream& stream, int vec4s, int first) {
    if (boundVao_ != vao) glBindVertexArray(boundVao_ = vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
    // With 10 vectors per instance the stride is 160 bytes, so a run starting at instance 3 puts
    // attribute 4 at byte 480 and attribute 5 at 496.
    const std::size_t stride = std::size_t(vec4s) * sizeof(Vec4);
    for (int i = 0; i < vec4s; ++i)
        glVertexAttribPointer(
            4 + i, 4, GL_FLOAT, GL_FALSE, GLsizei(stride),
            reinterpret_cast<void*>(std::size_t(first) * stride + std::size_t(i) * sizeof(Vec4)));
}

// Draws count consecutive instances from the last uploadInstances, all with one mesh, program and
// pair of textures, so callers group instances accordingly. Expects beginOpaque, beginBlended or
// beginInView beforehand.
void RenderBackend::drawMeshes(int firstInstance, int count, MeshKind mesh, int variant, unsigned mainTex,
                               unsigned bumpMap, bool mirrored) {
    // The mask keeps the subscript inside lit_ and drops bits that are not lit features; it works
    // because the variants are combinations of flag bits, a power of two.
    if (count <= 0 || !useProgram(*lit_[variant & (kLitVariants - 1)])) return;
    pointInstances(meshVao_, instanceStream_, shaders::kInstanceVec4s, firstInstance);
    if (variant & MainTex) bindTexture(0, mainTex);
    if (variant & BumpMap) bindTexture(1, bumpMap ? bumpMap : flatNormal_);
    // The view flips z, so outward faces arrive clockwise; a mirrored object flips them back.
    setFrontFace(!mirrored);
    const Range& r = ranges_[int(mesh)];
    // The last pointer argument is a byte offset into the bound index buffer, 4 bytes per index; a
    // mesh whose range starts at index 36 is drawn from byte 144.
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(std::size_t(r.first) * 4), count);
}

void RenderBackend::beginHighlights() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    // Over the very surface it marks, at the same depth (the lit vertex stage, invariant): LEQUAL passes.
    if (boundVao_ != meshVao_) glBindVertexArray(boundVao_ = meshVao_);
    glBindSampler(0, meshSampler_);
}

// Draws one instance again from the buffer the lit meshes use, so instance is an index into the
// last uploadInstances. Call it between beginHighlights and endHighlights.
void RenderBackend::drawHighlight(int instance, MeshKind mesh, HighlightShape shape, float strength,
                                  float widthPixels, Vec2 tiling, unsigned mainTex, bool mirrored) {
    if (!useProgram(*highlight_)) return;
    // These uniforms go to the current program, so useProgram has to succeed first. They are sent
    // for each highlight because they differ per object, unlike the scene constants.
    glUniform4f(highlight_->highlight, float(int(shape)), strength, widthPixels, 0.0f);
    glUniform2f(highlight_->tiling, tiling.x, tiling.y);
    pointInstances(meshVao_, instanceStream_, shaders::kInstanceVec4s, instance);
    bindTexture(0, mainTex ? mainTex : white_);
    setFrontFace(!mirrored);
    const Range& r = ranges_[int(mesh)];
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(std::size_t(r.first) * 4), 1);
}

void RenderBackend::endHighlights() {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void RenderBackend::uploadCasters(const std::vector<Vec4>& models) {
    casterStream_.upload(GL_ARRAY_BUFFER, models.data(), models.size() * sizeof(Vec4));
}

// Gives both shadow maps new storage of size x size. Their contents are undefined afterwards, so
// the maps must be cleared and drawn again. The textures are attached to their framebuffers here
// rather than in init, so this comes before beginShadow or copyShadow.
void RenderBackend::sizeShadows(int size) {
    if (size == shadowSize_) return;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_[i], 0);
        // These framebuffers have depth and no colour, so drawing and reading of colour are
        // switched off; desktop GL 3.3 would otherwise regard them as incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    shadowSize_ = size;
    // The binds above landed on whichever unit was active, so the cache no longer knows what any
    // unit holds.
    for (auto& b : boundTex_) b = ~0u;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// Copies depth rectangles, given as min x, min y, max x, max y in texels, from one map to the
// other, moved by offset. GL leaves the result undefined where source and destination overlap in
// the same map, so from and to should differ.
void RenderBackend::copyShadow(ShadowMap from, ShadowMap to, std::span<const glm::ivec4> rects,
                               glm::ivec2 offset) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shadowFbo_[int(from)]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_[int(to)]);
    glDisable(GL_SCISSOR_TEST);
    const glm::ivec4 shift(offset, offset);
    const glm::ivec4 lo(0), hi(shadowSize_);
    for (const glm::ivec4& r : rects) {
        // Where it lands, kept inside the map, and the texels that land there.
        glm::ivec4 d = glm::clamp(r + shift, lo, hi);
        glm::ivec4 s = d - shift;
        if (d.x >= d.z || d.y >= d.w) continue;
        // GL accepts depth blits with GL_NEAREST only, and between matching depth formats, which
        // both maps have.
        glBlitFramebuffer(s.x, s.y, s.z, s.w, d.x, d.y, d.z, d.w, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// Directs drawing into one shadow map. Nothing is cleared here: clearShadow follows, for the whole
// map or a part. Depth writes are enabled for that clear as much as for the casters.
void RenderBackend::beginShadow(ShadowMap map, const Mat4& lightViewProj) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[int(map)]);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // thin planes and quads cast too
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more on slopes, so that a lit surface
    // does not shadow itself through rounding.
    glPolygonOffset(1.5f, 3.0f);
    if (useProgram(*depth_)) glUniformMatrix4fv(depth_->viewProj, 1, GL_FALSE, &lightViewProj[0][0]);
}

// The scissor box stays in force after the clear, so the casters drawn next are confined to the
// same part and the rest of the map keeps its depths. endShadow turns it off. A part (8, 8, 24,
// 16) becomes a box at 8, 8 that is 16 wide and 8 high.
void RenderBackend::clearShadow(const glm::ivec4* part) {
    if (part) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(part->x, part->y, part->z - part->x, part->w - part->y);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
}

// Relies on beginShadow having made depth_ current and set its matrix, so no other program may be
// used in between. If that program failed to build, failed is set by then and the draw is skipped.
void RenderBackend::drawCasters(int first, int count, MeshKind mesh) {
    if (count <= 0 || depth_->failed) return;
    pointInstances(casterVao_, casterStream_, shaders::kCasterVec4s, first);
    const Range& r = ranges_[int(mesh)];
    glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(std::size_t(r.first) * 4), count);
}

// Returns to the framebuffer and viewport recorded by beginFrame or present, and undoes the
// scissor, offset and culling changes.
void RenderBackend::endShadow() {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_.x, size_.y);
}

void RenderBackend::uploadParticles(const std::vector<ParticleInstance>& all) {
    particleStream_.upload(GL_ARRAY_BUFFER, all.data(), all.size() * sizeof(ParticleInstance));
}

// Draws each particle as one four-corner strip. Blending and depth writes are left as the caller
// set them, normally by beginBlended. Culling is off during the draw so the quads show whichever
// way they wind.
void RenderBackend::drawParticles(int first, int count) {
    if (count <= 0 || !useProgram(*particle_)) return;
    if (boundVao_ != particleVao_) glBindVertexArray(boundVao_ = particleVao_);
    glDisable(GL_CULL_FACE);
    glBindBuffer(GL_ARRAY_BUFFER, particleStream_.buffer);
    std::size_t base = std::size_t(first) * sizeof(ParticleInstance);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(base + offsetof(ParticleInstance, color)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
    glEnable(GL_CULL_FACE);
}

void RenderBackend::uploadLines(const std::vector<Vec3>& stripVertices) {
    lineStream_.upload(GL_ARRAY_BUFFER, stripVertices.data(), stripVertices.size() * sizeof(Vec3));
}

// The vertices already form the ribbon's triangle strip, so fewer than 3 make no triangle. first
// and count are in vertices of the last uploadLines; each line is a separate draw because its
// colour is a uniform.
void RenderBackend::drawLine(int first, int count, Color color) {
    if (count < 3 || !useProgram(*line_)) return;
    if (boundVao_ != lineVao_) glBindVertexArray(boundVao_ = lineVao_);
    glDisable(GL_CULL_FACE);
    glUniform4f(line_->color, color.r, color.g, color.b, color.a);
    glDrawArrays(GL_TRIANGLE_STRIP, first, count);
    glEnable(GL_CULL_FACE);
}

// Turns the commands into quads, joins neighbours that share a texture and clip into one draw, and
// returns the number of quads drawn. Commands keep their order, since later ones blend over
// earlier ones. Textures are resolved first, because that may upload and bind, before any draw
// state is set.
int RenderBackend::drawUi(const UiBatch& batch, const UiSpace& space) {
    uiVerts_.clear();
    uiSegments_.clear();
    auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (const UiDrawCmd& c : batch.cmds) {
        Vec2 uvk(1.0f);
        unsigned tex = c.image ? texture(c.image, false, &uvk) : uiWhite_;
        int sc[4] = {0, 0, 0, 0};
        // A clip with no width or no height means unclipped, not fully hidden.
        bool clipped = c.clip.max.x > c.clip.min.x && c.clip.max.y > c.clip.min.y;
        if (clipped) {
            Vec2 a = space.uiToDrawable(c.clip.min), b = space.uiToDrawable(c.clip.max);
            // Rounded outward to whole pixels so that partly covered edge pixels are kept: from
            // 10.3 to 20.2 gives a start of 10 and a width of 11. The maximum with 0 matters
            // because glScissor rejects negative sizes.
            sc[0] = int(std::floor(a.x));
            sc[1] = int(std::floor(a.y));
            sc[2] = std::max(0, int(std::ceil(b.x)) - sc[0]);
            sc[3] = std::max(0, int(std::ceil(b.y)) - sc[1]);
        }
        int quad = int(uiVerts_.size() / 4);
        UiSegment* last = uiSegments_.empty() ? nullptr : &uiSegments_.back();
        // Only the latest segment is compared. Pictures A, A, B, A make three segments, as joining
        // the last A with the first two would draw it under B.
        if (!last || last->texture != tex || last->clipped != clipped ||
            (clipped && std::memcmp(last->scissor, sc, sizeof sc) != 0)) {
            uiSegments_.push_back({tex, clipped, {sc[0], sc[1], sc[2], sc[3]}, quad, 0});
            last = &uiSegments_.back();
        }
        last->quads++;
        std::uint8_t rgba[4] = {byte(c.color.r), byte(c.color.g), byte(c.color.b), byte(c.color.a)};
        float mode = c.alphaMask ? 1.0f : 0.0f;
        // Image space has v = 0 at the top row, which is the first row uploaded.
        auto v = [&](float x, float y, float u, float w) {
            uiVerts_.push_back({x, y, u, w, {rgba[0], rgba[1], rgba[2], rgba[3]}, mode});
        };
        const Vec2 uv0 = c.uvMin * uvk, uv1 = c.uvMax * uvk;
        // Corners go round the quad from min x, min y, as the index pattern below expects. UI y
        // grows upwards while v grows downwards, so the lower edge takes uv1.y.
        v(c.rect.min.x, c.rect.min.y, uv0.x, uv1.y);
        v(c.rect.max.x, c.rect.min.y, uv1.x, uv1.y);
        v(c.rect.max.x, c.rect.max.y, uv1.x, uv0.y);
        v(c.rect.min.x, c.rect.max.y, uv0.x, uv0.y);
    }
    int quads = int(uiVerts_.size() / 4);
    if (!quads || !build(*ui_)) return 0;

    // Must be bound before the index buffer below, because the element buffer binding is stored in
    // the vertex array that is current.
    if (boundVao_ != uiVao_) glBindVertexArray(boundVao_ = uiVao_);
    // The indices are the same for any batch, so the buffer is rebuilt only when a batch has more
    // quads than it covers, and then at least doubled. Quad 1 gets 4, 5, 6, 4, 6, 7.
    if (std::size_t(quads) > uiIboQuads_) {
        uiIboQuads_ = std::max<std::size_t>(quads, uiIboQuads_ * 2);
        std::vector<std::uint32_t> idx(uiIboQuads_ * 6);
        for (std::uint32_t q = 0; q < uiIboQuads_; ++q) {
            std::uint32_t b = q * 4, *o = &idx[std::size_t(q) * 6];
            o[0] = b, o[1] = b + 1, o[2] = b + 2, o[3] = b, o[4] = b + 2, o[5] = b + 3;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    }
    uiStream_.upload(GL_ARRAY_BUFFER, uiVerts_.data(), uiVerts_.size() * sizeof(UiVertex));

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    useProgram(*ui_);
    // Scale in the first two components, offset in the last two. With a UI scale of 2 on a
    // drawable 800 pixels wide, k.x is 0.005, so x = 0 goes to -1 and x = 400 to 1, the clip-space
    // edges.
    Vec2 k = 2.0f * space.scale / space.drawable;
    Vec2 o(-1.0f);
    glUniform4f(ui_->uiToClip, k.x, k.y, o.x, o.y);
    glBindSampler(0, uiSampler_);
    for (const UiSegment& s : uiSegments_) {
        if (s.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        bindTexture(0, s.texture);
        glDrawElements(GL_TRIANGLES, s.quads * 6, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(std::size_t(s.firstQuad) * 6 * 4));
    }
    // Culling stays off and the UI sampler stays on unit 0; the next beginOpaque sets both again.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return quads;
}

// Reads a framebuffer into an image with its top row first and every alpha set to 255. An empty
// size gives an empty image. It waits for the GPU to finish drawing, and leaves the framebuffer
// bound for reading.
Image RenderBackend::readPixels(unsigned framebuffer, glm::ivec2 size) const {
    Image img;
    if (size.x <= 0 || size.y <= 0) return img;
    img.width = size.x;
    img.height = size.y;
    img.rgba.resize(std::size_t(size.x) * size.y * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The default framebuffer, 0, has no colour attachments, so its back buffer is named instead.
    glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<std::uint8_t> rows(img.rgba.size());
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = std::size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)  // GL reads bottom up
        std::memcpy(&img.rgba[std::size_t(y) * stride], &rows[std::size_t(size.y - 1 - y) * stride], stride);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Keeps the CPU at most about one frame ahead of the GPU: it waits for the fence set at the end of
// the previous frame, then sets one for this frame. The wait gives up after a second (the limit is
// in nanoseconds), so a stalled GPU slows the program but does not hang it here. frame_ is the
// clock that sweepTextures measures idleness by.
void RenderBackend::endFrame() {
    ++frame_;
    if (lastFrame_) {
        GLsync prev = static_cast<GLsync>(lastFrame_);
        glClientWaitSync(prev, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1'000'000'000));
        glDeleteSync(prev);
    }
    lastFrame_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the fence and the frame's commands on their way now, so the GPU works on them while
    // the next frame is prepared.
    glFlush();
}

// Returns the first pending error and clears the rest, as GL may hold several at once; otherwise
// an old one would be blamed on later calls.
unsigned RenderBackend::error() const {
    GLenum first = glGetError();
    for (GLenum e = first; e != GL_NO_ERROR;) e = glGetError();
    return first;
}

}  // namespace th
