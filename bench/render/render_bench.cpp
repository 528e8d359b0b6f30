// Frame time of the renderer at 1280 x 720 for a house-sized scene, against a bare GL loop that draws
// the same meshes with a plain Lambert shader and nothing else around it.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "house_scene.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/mesh_data.h"
#include "platform/render/renderer.h"

// Counts C++ allocations, to show the steady-state frame allocates nothing. GCC flags the replaced
// operators' malloc/free pairing inside this file, which is what a replacement must do.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Global, so allocations made on any thread count. Relaxed order is enough because the number
// guards no other data.
std::atomic<long> allocations{0};
}  // namespace

// Default array new forwards here and is counted too, while over-aligned new and direct malloc
// calls are not.
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so a zero-size request asks for
    // one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// CPU time of every thread of the process (the rasterizer threads included), in milliseconds: steadier
// than wall time on a shared machine.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Adds user and system time: 1 s 200,000 us of user time and 50,000 us of system time give
    // 1000 + 250 = 1250 ms.
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e-3;
}

// Created on first use and then shared by all benchmarks in the process. Vsync is off so that
// frame times do not follow the refresh rate. Without a display nothing can be measured, so a null
// result ends the process.
th::Display& display() {
    static std::unique_ptr<th::Display> d = [] {
        th::Log::setEcho(false);
        th::DisplayOptions o;
        o.offscreenTarget = true;
        o.vsync = false;
        return th::Display::create(o);
    }();
    if (!d) std::abort();
    return *d;
}

// The first two keep shadows on and differ only in whether a caster moves each frame, so comparing
// the three separates the cost of shadows from that of motion.
enum class Mode { StillShadows, MovingCaster, NoShadows };

void engineFrame(benchmark::State& state, Mode mode) {
    th::Display& d = display();
    th::World world;
    {
        th::RenderSettings settings;
        settings.shadows = mode != Mode::NoShadows;
        th::Renderer renderer(world, d, settings);
        bench::House house;
        bench::buildHouse(world, house);
        renderer.setUiBatch(&house.ui);
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);  // uploads and shader builds
        // Waits for the warm-up work, so the first timed frame does not pay for it.
        glFinish();
        long frameAllocations = 0;
        double cpuBefore = processCpuMs();
        float t = 0;
        for (auto _ : state) {
            // Sampling around the frame keeps allocations made by the benchmark library between
            // iterations out of the sum.
            long before = allocations.load();
            // Swings the sphere 1 m either way around x = -7, with a full cycle about every 126
            // frames.
            if (mode == Mode::MovingCaster) house.mover->setPosition({-7 + std::sin(t += 0.05f), 0.8f, -3});
            world.frame(1.0 / 60);
            // GL commands may still be queued when frame() returns; waiting puts their cost inside
            // this iteration.
            glFinish();
            frameAllocations += allocations.load() - before;
        }
        const auto& s = renderer.stats();
        state.counters["draws"] = s.drawCalls;
        state.counters["triangles"] = s.triangles;
        state.counters["culled"] = s.culled;
        state.counters["uiQuads"] = s.uiQuads;
        state.counters["allThreadsCpuMs"] = (processCpuMs() - cpuBefore) / double(state.iterations());
        state.counters["allocsPerFrame"] = double(frameAllocations) / double(state.iterations());
    }
}

void engineStillShadows(benchmark::State& s) { engineFrame(s, Mode::StillShadows); }
void engineMovingCaster(benchmark::State& s) { engineFrame(s, Mode::MovingCaster); }
void engineNoShadows(benchmark::State& s) { engineFrame(s, Mode::NoShadows); }
BENCHMARK(engineStillShadows)->Unit(benchmark::kMillisecond);
BENCHMARK(engineMovingCaster)->Unit(benchmark::kMillisecond);
BENCHMARK(engineNoShadows)->Unit(benchmark::kMillisecond);

// Has no version line because stage() adds it. A scaled uModel leaves the normal at other than
// unit length, so the fragment shader normalises it.
const char* kBareVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec3 vNormal;
void main() {
    vNormal = mat3(uModel) * aNormal;
    gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
}
)";
// Brightness runs from 0.3 facing away from the fixed light to 1.0 facing it; an upward normal
// gets about 0.3 + 0.7 * 0.85 = 0.89. Alpha is 1, so translucent patches are drawn opaque here.
const char* kBareFs = R"(
uniform vec4 uColor;
in vec3 vNormal;
layout(location = 0) out vec4 fragColor;
void main() {
    float l = max(dot(normalize(vNormal), normalize(vec3(0.4, 0.8, -0.3))), 0.0);
    fragColor = vec4(uColor.rgb * (0.3 + 0.7 * l), 1.0);
}
)";

// The version directive must come before the rest of the source, so it is put in front of the
// body. GL copies the text, so src may go out of scope; the caller owns the returned shader.
GLuint stage(GLenum kind, const char* body) {
    std::string src = std::string("#version 330 core\n") + body;
    const char* p = src.c_str();
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    return s;
}

// The same meshes, one draw each, with raw GL: no scene, no sorting, no culling, no shadows, no UI.
void bareLoop(benchmark::State& state) {
    th::Display& d = display();
    th::World world;
    bench::House house;
    bench::buildHouse(world, house);
    // Computed once, since the camera stays still. The aspect ratio has to match the viewport set
    // below.
    th::Mat4 viewProj = house.camera->getComponent<th::Camera>()->projectionMatrix(1280.0f / 720.0f) *
                        house.camera->getComponent<th::Camera>()->viewMatrix();

    GLuint prog = glCreateProgram();
    GLuint vs = stage(GL_VERTEX_SHADER, kBareVs), fs = stage(GL_FRAGMENT_SHADER, kBareFs);
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    GLint uViewProj = glGetUniformLocation(prog, "uViewProj"), uModel = glGetUniformLocation(prog, "uModel"),
          uColor = glGetUniformLocation(prog, "uColor");
    // Buffers come in pairs per mesh kind: 2k holds vertices and 2k + 1 indices, so kind 1 uses 2
    // and 3.
    GLuint vao[int(th::MeshKind::Count)], buffers[2 * int(th::MeshKind::Count)];
    GLsizei counts[int(th::MeshKind::Count)];
    glGenVertexArrays(int(th::MeshKind::Count), vao);
    glGenBuffers(2 * int(th::MeshKind::Count), buffers);
    for (int k = 0; k < int(th::MeshKind::Count); ++k) {
        th::MeshData m = th::buildMesh(th::MeshKind(k));
        // Bound before the buffers because the vertex array records the index buffer and attribute
        // layout. The draw loop can then switch meshes with one bind.
        glBindVertexArray(vao[k]);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[2 * k]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(th::MeshVertex)),
                     m.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2 * k + 1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 4), m.indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The null pointer means offset 0, so the position must stay the first member of
        // MeshVertex.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(th::MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(th::MeshVertex),
                              reinterpret_cast<void*>(offsetof(th::MeshVertex, normal)));
        counts[k] = GLsizei(m.indices.size());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer());
    glViewport(0, 0, 1280, 720);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Clockwise triangles count as front faces, unlike the GL default. With culling on, the other
    // setting would drop the faces meant to be seen.
    glFrontFace(GL_CW);
    glUseProgram(prog);
    glUniformMatrix4fv(uViewProj, 1, GL_FALSE, &viewProj[0][0]);
    long triangles = 0;
    double cpuBefore = processCpuMs();
    for (auto _ : state) {
        glClearColor(0.6f, 0.7f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Reset each frame so the counter reports one frame's triangles, not the sum of all
        // iterations.
        triangles = 0;
        for (const auto& p : house.placements) {
            glBindVertexArray(vao[p.kind]);
            glUniformMatrix4fv(uModel, 1, GL_FALSE, &p.model[0][0]);
            glUniform4f(uColor, p.color.r, p.color.g, p.color.b, 1);
            // The index type matches the 4 bytes per index used for the upload, and null means the
            // start of the bound index buffer.
            glDrawElements(GL_TRIANGLES, counts[p.kind], GL_UNSIGNED_INT, nullptr);
            triangles += counts[p.kind] / 3;
        }
        glFinish();
    }
    state.counters["allThreadsCpuMs"] = (processCpuMs() - cpuBefore) / double(state.iterations());
    state.counters["draws"] = double(house.placements.size());
    state.counters["triangles"] = double(triangles);
    glDeleteBuffers(2 * int(th::MeshKind::Count), buffers);
    glDeleteVertexArrays(int(th::MeshKind::Count), vao);
    // Shaders still attached are only marked here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(prog);
}
BENCHMARK(bareLoop)->Unit(benchmark::kMillisecond);

}  // namespace
