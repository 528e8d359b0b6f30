#pragma once
// The demo room built in code: floor, walls (one brick wall with a normal map), primitives, a
// translucent dirt patch, a particle burst, a line graph and a few UI quads.
#include "platform/core/world.h"
#include "platform/render/image.h"

namespace demo {

struct Scene {
    th::UiBatch ui;
};

void build(th::World& world, Scene& scene);

}  // namespace demo
