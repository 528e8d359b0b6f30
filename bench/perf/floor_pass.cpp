/*
 * Redraws a recorded list of meshes with raw GL, one instanced draw for each run of compatible
 * neighbours, and blocks until the GPU has finished. The constructor packs the mesh kinds into one
 * vertex and one index buffer and fixes the attribute layout in a vertex array, so draw() only
 * refills the instance buffer and picks index ranges. Instance data lies in record order, which
 * makes a record's index its base instance as well. Construction, drawing and destruction all make
 * GL calls and need the same context current.
 */
#include "floor_pass.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <string>

namespace bench {
namespace {

// Both the instance stride and the number of attributes from location 4 up; draw() must push
// exactly this many vectors per record.
constexpr int kVec4s = 6;  // model columns, colour, tiling

// V is flipped before the tiling is applied: aUv.y = 0.25 with a tiling of 2 gives (1 - 0.25) * 2
// = 1.5. The colour is flat because it is the same across an instance.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iTiling;
uniform mat4 uViewProj;
out vec2 vUv;
flat out vec4 vColor;
void main() {
    vUv = vec2(aUv.x, 1.0 - aUv.y) * iTiling.xy;
    vColor = iColor;
    gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0));
}
)";

// uTex is never assigned, so it keeps GL's initial value 0, the unit draw() binds textures to.
const char* kFragment = R"(#version 330 core
uniform sampler2D uTex;
in vec2 vUv;
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef TEXTURED
    fragColor = vColor * texture(uTex, vUv);
#else
    fragColor = vColor;
#endif
}
)";

GLuint program(bool textured) {
    auto stage = [](GLenum kind, std::string src) {
        const char* p = src.c_str();
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        return s;
    };
    std::string fs = kFragment;
    // GLSL wants #version ahead of everything else, so the define goes in just after the first
    // newline.
    if (textured) fs.insert(fs.find('\n') + 1, "#define TEXTURED 1\n");
    GLuint v = stage(GL_VERTEX_SHADER, kVertex), f = stage(GL_FRAGMENT_SHADER, fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; it goes when its program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

}  // namespace

FloorPass::FloorPass() {
    textured_ = program(true);
    plain_ = program(false);
    viewProjTextured_ = glGetUniformLocation(textured_, "uViewProj");
    viewProjPlain_ = glGetUniformLocation(plain_, "uViewProj");
    std::vector<th::MeshVertex> verts;
    std::vector<std::uint32_t> idx;
    for (int k = 0; k < int(th::MeshKind::Count); ++k) {
        th::MeshData m = th::buildMesh(th::MeshKind(k));
        // A mesh's indices count from its own first vertex. If 24 vertices are already packed,
        // index 2 of the next mesh is stored as 26.
        auto base = std::uint32_t(verts.size());
        // Counted in indices, not bytes, and taken before this mesh's indices are appended, so
        // first is where they will begin.
        ranges_[k] = {int(idx.size()), int(m.indices.size())};
        verts.insert(verts.end(), m.vertices.begin(), m.vertices.end());
        for (auto i : m.indices) idx.push_back(base + i);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(th::MeshVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    // The vertex array records this binding, so it has to be made while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(th::MeshVertex),
                          reinterpret_cast<void*>(offsetof(th::MeshVertex, position)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(th::MeshVertex),
                          reinterpret_cast<void*>(offsetof(th::MeshVertex, uv)));
    glGenBuffers(1, &instances_);
    // Each glVertexAttribPointer call captures the buffer bound at that moment, so this one must
    // be bound before the loop. Its storage comes later, from draw().
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (int i = 0; i < kVec4s; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, kVec4s * sizeof(th::Vec4),
                              reinterpret_cast<void*>(std::size_t(i) * sizeof(th::Vec4)));
        // Advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(4 + i, 1);
    }
    glBindVertexArray(0);
    // Filtered as the renderer's mesh textures are: trilinear, repeating.
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

FloorPass::~FloorPass() {
    glDeleteSamplers(1, &sampler_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &instances_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(textured_);
    glDeleteProgram(plain_);
}

void FloorPass::draw(const std::vector<th::DrawRecord>& draws, const th::Mat4& viewProj, unsigned framebuffer,
                     glm::ivec2 size) {
    // Keeps the capacity, so later frames of similar size need no new allocation.
    data_.clear();
    for (const th::DrawRecord& d : draws)
        data_.insert(data_.end(),
                     {d.model[0], d.model[1], d.model[2], d.model[3],
                      th::Vec4(d.color.r, d.color.g, d.color.b, d.color.a), th::Vec4(d.tiling, 0, 0)});
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size.x, size.y);
    // glClear obeys the depth mask: with depth writes off, the old depth would survive.
    glDepthMask(GL_TRUE);
    glClearColor(0.5f, 0.6f, 0.7f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data_.size() * sizeof(th::Vec4)), data_.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // A bound sampler object overrides the texture's own filter and wrap settings, so it is
    // unbound at the end to leave later draws on unit 0 unaffected.
    glBindSampler(0, sampler_);
    glProgramUniformMatrix4fv(textured_, viewProjTextured_, 1, GL_FALSE, &viewProj[0][0]);
    glProgramUniformMatrix4fv(plain_, viewProjPlain_, 1, GL_FALSE, &viewProj[0][0]);
    // Runs of neighbours with the same mesh, texture, pass and winding go in one instanced draw.
    for (std::size_t first = 0; first < draws.size();) {
        const th::DrawRecord& a = draws[first];
        // The order is kept and nothing is sorted: meshes A A B A, otherwise equal, make three
        // draws, of 2, 1 and 1 instances.
        std::size_t end = first + 1;
        while (end < draws.size() && draws[end].mesh == a.mesh && draws[end].mainTex == a.mainTex &&
               draws[end].blended == a.blended && draws[end].mirrored == a.mirrored)
            ++end;
        // Set once, on entering the blended records. The loop does not switch back to opaque
        // state, so it relies on opaque records coming first.
        if (a.blended && (first == 0 || !draws[first - 1].blended)) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        glUseProgram(a.mainTex ? textured_ : plain_);
        if (a.mainTex) glBindTexture(GL_TEXTURE_2D, a.mainTex);
        // Mirroring reverses the triangles' winding, so the front face is swapped to keep culling
        // the same side.
        glFrontFace(a.mirrored ? GL_CCW : GL_CW);
        const Range& r = ranges_[int(a.mesh)];
        // The index offset is in bytes, 4 per index. The base instance shifts the per-instance
        // attributes: first = 5 and end = 8 draw 3 instances, starting at vector 30 of data_.
        glDrawElementsInstancedBaseInstance(GL_TRIANGLES, r.count, GL_UNSIGNED_INT,
                                            reinterpret_cast<void*>(std::size_t(r.first) * 4),
                                            GLsizei(end - first), GLuint(first));
        first = end;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindSampler(0, 0);
    // Makes a clock read after this call include the GPU's work.
    glFinish();
}

}  // namespace bench
