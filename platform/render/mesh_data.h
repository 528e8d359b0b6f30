#pragma once
// Geometry of the primitive meshes, built on the CPU (the renderer uploads it once). Every primitive
// is centred on the origin: Box is 1 x 1 x 1; Plane is 1 x 1 in x-z facing +y; Quad is 1 x 1 in x-y
// facing -z (towards a camera that looks along +z); Cylinder and Sphere are 1 wide and 1 tall;
// Capsule is 1 wide and 2 tall. Triangles wind counter-clockwise about their outward normal.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace th {

enum class MeshKind : std::uint8_t { Box, Plane, Quad, Cylinder, Sphere, Capsule, Count };

// "Box", "Plane", ...; none for an unknown name.
std::optional<MeshKind> meshKindFromName(std::string_view name);
const char* meshKindName(MeshKind kind);

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 tangent;  // xyz along +u; w = +1 or -1 so that cross(normal, tangent) * w runs along +v
    Vec2 uv;       // (0,0) at the bottom left of a face, v up
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    float boundingRadius = 0;  // about the origin
};

MeshData buildMesh(MeshKind kind);
// The radius about the origin that holds the whole mesh.
float meshBoundingRadius(MeshKind kind);

}  // namespace th
