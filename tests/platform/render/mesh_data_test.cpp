/*
 * Checks the geometry buildMesh() produces for the primitive shapes, and the lookup between shape
 * names and kinds. A parameterised test runs once per shape and verifies indices, winding, normals
 * and tangents from the vertex data alone. The plain tests then pin down sizes, centring, facing
 * and names.
 */
#include "platform/render/mesh_data.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace th::test {
namespace {

class EveryMesh : public ::testing::TestWithParam<MeshKind> {};

TEST_P(EveryMesh, TrianglesFaceOutwardWithAConsistentTangentFrame) {
    const MeshKind kind = GetParam();
    MeshData m = buildMesh(kind);
    // These stop the test on failure, because the loops below index vertices with no further
    // checks.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (auto i : m.indices) ASSERT_LT(i, m.vertices.size());

    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(v.normal, Vec3(v.tangent)), 0.0f, 1e-4f);
        // The w component is a pure sign that picks the side of the bitangent, so it is compared
        // exactly.
        EXPECT_TRUE(v.tangent.w == 1.0f || v.tangent.w == -1.0f);
        EXPECT_LE(glm::length(v.position), m.boundingRadius + 1e-4f);
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& c = m.vertices[m.indices[t + 2]];
        Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
        // Its length is twice the triangle's area, so zero means that corners coincide or lie on
        // one line.
        Vec3 g = glm::cross(e1, e2);
        ASSERT_GT(glm::length(g), 0.0f) << "degenerate triangle " << t / 3;
        // Counter-clockwise about the outward normal.
        EXPECT_GT(glm::dot(g, a.normal + b.normal + c.normal), 0.0f)
            << meshKindName(kind) << " triangle " << t / 3;
        // The tangent runs along +u and cross(n, t) * w along +v, as the normal-map shader assumes.
        Vec2 d1 = b.uv - a.uv, d2 = c.uv - a.uv;
        // Solves e1 = d1.x * dPdu + d1.y * dPdv, and the same for e2, to find how position changes
        // along u and v. With d1 = (1, 0) and d2 = (0, 1), det is 1, dPdu is e1 and dPdv is e2. A
        // det near zero means the triangle has no area in uv space, so there is no direction to
        // compare and the division would blow up.
        float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-8f) continue;
        Vec3 dPdu = (e1 * d2.y - e2 * d1.y) / det;
        Vec3 dPdv = (e2 * d1.x - e1 * d2.x) / det;
        Vec3 bitangent = glm::cross(a.normal, Vec3(a.tangent)) * a.tangent.w;
        // Only the sign is tested: on curved shapes a vertex tangent need not be parallel to the
        // flat triangle's own direction.
        EXPECT_GT(glm::dot(dPdu, Vec3(a.tangent)), 0.0f) << meshKindName(kind) << " triangle " << t / 3;
        EXPECT_GT(glm::dot(dPdv, bitangent), 0.0f) << meshKindName(kind) << " triangle " << t / 3;
    }
}

// The mesh names become part of the test names, so they must be unique and hold only characters
// that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Primitives, EveryMesh,
                         ::testing::Values(MeshKind::Box, MeshKind::Plane, MeshKind::Quad, MeshKind::Cylinder,
                                           MeshKind::Sphere, MeshKind::Capsule),
                         [](const auto& info) { return std::string(meshKindName(info.param)); });

TEST(MeshData, SizesAndFacingOfThePrimitives) {
    struct Case {
        MeshKind kind;
        Vec3 extent;  // full size along x, y, z
    };
    for (Case c : {Case{MeshKind::Box, {1, 1, 1}}, Case{MeshKind::Plane, {1, 0, 1}},
                   Case{MeshKind::Quad, {1, 1, 0}}, Case{MeshKind::Cylinder, {1, 1, 1}},
                   Case{MeshKind::Sphere, {1, 1, 1}}, Case{MeshKind::Capsule, {1, 2, 1}}}) {
        MeshData m = buildMesh(c.kind);
        // The bounds start inverted, so the first vertex replaces both.
        Vec3 lo(1e9f), hi(-1e9f);
        for (auto& v : m.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        for (int i = 0; i < 3; ++i) {
            // The difference of the bounds is the size; their sum is zero when the shape is
            // centred on the origin.
            EXPECT_NEAR(hi[i] - lo[i], c.extent[i], 1e-4f) << meshKindName(c.kind) << " axis " << i;
            EXPECT_NEAR(hi[i] + lo[i], 0.0f, 1e-4f)
                << meshKindName(c.kind) << " is not centred on axis " << i;
        }
    }
    EXPECT_EQ(buildMesh(MeshKind::Plane).vertices[0].normal, Vec3(0, 1, 0));
    EXPECT_EQ(buildMesh(MeshKind::Quad).vertices[0].normal,
              Vec3(0, 0, -1));  // seen by a camera looking along +z
}

TEST(MeshData, NamesResolveAndUnknownNamesDoNot) {
    // Going up to Count brings a newly added kind into this check by itself.
    for (int k = 0; k < int(MeshKind::Count); ++k)
        EXPECT_EQ(meshKindFromName(meshKindName(MeshKind(k))), MeshKind(k));
    // Lookup is case-sensitive: "Box" is a name, "box" is not.
    EXPECT_FALSE(meshKindFromName("box"));
    EXPECT_FALSE(meshKindFromName(""));
    EXPECT_FALSE(meshKindFromName("Teapot"));
}

}  // namespace
}  // namespace th::test
