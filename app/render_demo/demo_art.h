#pragma once
// Pictures made from code for the demo scene: colour maps and matching tangent-space normal maps.
#include "platform/render/image.h"

namespace demo {

th::Image brickColor(int size);
th::Image brickNormal(int size);
th::Image plankColor(int size);
th::Image plankNormal(int size);
th::Image dirtBlot(int size);  // a soft brown patch with transparent edges

}  // namespace demo
