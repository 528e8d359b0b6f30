#pragma once
// The demo room built in code: floor, walls (one brick wall with a normal map), primitives, a
// translucent dirt patch, a particle burst, a line graph, and a UI panel of widgets with a joystick.
#include "platform/core/world.h"
#include "platform/render/image.h"

namespace demo {

struct Scene {
    th::UiBatch ui;
};

void build(th::World& world, Scene& scene);

}  // namespace demo
