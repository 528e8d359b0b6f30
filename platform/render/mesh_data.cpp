#include "platform/render/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <tuple>

namespace th {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 24;  // around the y axis
constexpr int kRings = 16;     // pole to pole on a sphere

const char* const kNames[] = {"Box", "Plane", "Quad", "Cylinder", "Sphere", "Capsule"};

class Builder {
public:
    explicit Builder(MeshData& m) : m_(m) {}

    std::uint32_t vertex(Vec3 p, Vec3 n, Vec3 uAxis, Vec3 vAxis, Vec2 uv) {
        n = glm::normalize(n);
        Vec3 t = uAxis - n * glm::dot(n, uAxis);
        t = glm::length(t) > 1e-6f ? glm::normalize(t) : glm::normalize(glm::cross(vAxis, n));
        float w = glm::dot(glm::cross(n, t), vAxis) < 0 ? -1.0f : 1.0f;
        m_.vertices.push_back({p, n, Vec4(t, w), uv});
        return std::uint32_t(m_.vertices.size() - 1);
    }

    // Adds the triangle wound counter-clockwise about its vertices' normals; drops a degenerate one.
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& va = m_.vertices[a];
        const auto& vb = m_.vertices[b];
        const auto& vc = m_.vertices[c];
        Vec3 g = glm::cross(vb.position - va.position, vc.position - va.position);
        if (glm::dot(g, g) < 1e-14f) return;
        if (glm::dot(g, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        m_.indices.insert(m_.indices.end(), {a, b, c});
    }

    // A flat rectangle centred at c spanning u and v (full edge vectors); the texture reads upright
    // to a viewer outside when u runs to that viewer's right and v up.
    void face(Vec3 c, Vec3 u, Vec3 v, Vec3 n) {
        Vec3 du = glm::normalize(u), dv = glm::normalize(v);
        auto a = vertex(c - u * 0.5f - v * 0.5f, n, du, dv, {0, 0});
        auto b = vertex(c + u * 0.5f - v * 0.5f, n, du, dv, {1, 0});
        auto d = vertex(c + u * 0.5f + v * 0.5f, n, du, dv, {1, 1});
        auto e = vertex(c - u * 0.5f + v * 0.5f, n, du, dv, {0, 1});
        triangle(a, b, d);
        triangle(a, d, e);
    }

    // A disc cap of radius r at height y facing up (+1) or down (-1).
    void cap(float y, float r, float facing) {
        Vec3 n(0, facing, 0);
        Vec3 u(facing, 0, 0), v(0, 0, 1);
        auto centre = vertex({0, y, 0}, n, u, v, {0.5f, 0.5f});
        for (int i = 0; i <= kSegments; ++i) {
            float a = 2 * kPi * float(i) / kSegments;
            Vec3 p(r * std::cos(a), y, r * std::sin(a));
            auto idx = vertex(p, n, u, v, {0.5f + facing * p.x, 0.5f + p.z});
            if (i > 0) triangle(centre, idx - 1, idx);
        }
    }

    // A surface of revolution about y: ring k has radius radius(k) and height height(k), normals given.
    template <class Ring>
    void lathe(int rings, Ring ring) {
        std::uint32_t base = std::uint32_t(m_.vertices.size());
        for (int k = 0; k <= rings; ++k) {
            auto [r, y, ny, v] = ring(k);  // ny: normal's vertical part, with horizontal length sqrt(1-ny^2)
            float nh = std::sqrt(std::max(0.0f, 1 - ny * ny));
            // +v runs up the meridian; at a pole that is outwards (south) or inwards (north).
            auto [r0, y0, ny0, v0] = ring(std::max(k - 1, 0));
            auto [r1, y1, ny1, v1] = ring(std::min(k + 1, rings));
            float dr = r1 - r0, dy = y1 - y0;
            for (int i = 0; i <= kSegments; ++i) {
                float a = 2 * kPi * float(i) / kSegments;
                float c = std::cos(a), s = std::sin(a);
                Vec3 n(nh * c, ny, nh * s);
                vertex({r * c, y, r * s}, n, {-s, 0, c}, {dr * c, dy, dr * s}, {float(i) / kSegments, v});
            }
        }
        const std::uint32_t row = kSegments + 1;
        for (int k = 0; k < rings; ++k)
            for (int i = 0; i < kSegments; ++i) {
                std::uint32_t a = base + k * row + i, b = a + 1, c = a + row, d = c + 1;
                triangle(a, b, d);
                triangle(a, d, c);
            }
    }

private:
    MeshData& m_;
};

}  // namespace

std::optional<MeshKind> meshKindFromName(std::string_view name) {
    for (int i = 0; i < int(MeshKind::Count); ++i)
        if (name == kNames[i]) return MeshKind(i);
    return std::nullopt;
}

float meshBoundingRadius(MeshKind kind) {
    static const float radii[] = {
        std::sqrt(0.75f), std::sqrt(0.5f), std::sqrt(0.5f), std::sqrt(0.5f), 0.5f, 1.0f};
    return kind < MeshKind::Count ? radii[int(kind)] : 0.0f;
}

const char* meshKindName(MeshKind kind) { return kind < MeshKind::Count ? kNames[int(kind)] : "?"; }

MeshData buildMesh(MeshKind kind) {
    MeshData m;
    Builder b(m);
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    switch (kind) {
        case MeshKind::Box:
            b.face(-z * 0.5f, x, y, -z);
            b.face(z * 0.5f, -x, y, z);
            b.face(x * 0.5f, z, y, x);
            b.face(-x * 0.5f, -z, y, -x);
            b.face(y * 0.5f, x, z, y);
            b.face(-y * 0.5f, -x, z, -y);
            break;
        case MeshKind::Plane:
            b.face({0, 0, 0}, x, z, y);
            break;
        case MeshKind::Quad:
            b.face({0, 0, 0}, x, y, -z);
            break;
        case MeshKind::Cylinder:
            b.lathe(1, [](int k) { return std::tuple{0.5f, float(k) - 0.5f, 0.0f, float(k)}; });
            b.cap(0.5f, 0.5f, 1);
            b.cap(-0.5f, 0.5f, -1);
            break;
        case MeshKind::Sphere:
            b.lathe(kRings, [](int k) {
                float phi = kPi * float(k) / kRings - kPi / 2;  // -90 .. 90 degrees
                return std::tuple{0.5f * std::cos(phi), 0.5f * std::sin(phi), std::sin(phi),
                                  float(k) / kRings};
            });
            break;
        case MeshKind::Capsule: {
            // Bottom hemisphere, the straight part, top hemisphere: 2 units tall, v over the whole height.
            constexpr int half = kRings / 2;
            b.lathe(2 * half + 1, [](int k) {
                float phi, centre;
                if (k <= half) {
                    phi = kPi / 2 * float(k) / half - kPi / 2;
                    centre = -0.5f;
                } else {
                    phi = kPi / 2 * float(k - half - 1) / half;
                    centre = 0.5f;
                }
                float y = centre + 0.5f * std::sin(phi);
                return std::tuple{0.5f * std::cos(phi), y, std::sin(phi), (y + 1) / 2};
            });
            break;
        }
        case MeshKind::Count:
            break;
    }
    m.boundingRadius = meshBoundingRadius(kind);
    return m;
}

}  // namespace th
