#pragma once
// A house-sized scene for frame-time measurements: about 400 meshes and 30,000 triangles (floors,
// walls, furniture, a few round things, translucent dirt patches), one shadowed sun and 40 UI quads.
#include <vector>

#include "platform/core/world.h"
#include "platform/render/image.h"

namespace bench {

struct MeshPlacement {
    int kind;  // th::MeshKind
    th::Mat4 model;
    th::Color color;
};

struct House {
    th::UiBatch ui;
    std::vector<MeshPlacement> placements;  // what the engine scene holds, for the bare loop
    th::Node* camera = nullptr;
    th::Node* mover = nullptr;  // a shadow caster that benchmarks may move
};

void buildHouse(th::World& world, House& house);

}  // namespace bench
