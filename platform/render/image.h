#pragma once
// CPU-side pictures and the draw list of the UI pass. Widgets fill a UiBatch each frame; the renderer
// uploads images lazily (by identity and version) and draws the batch in order, last on top.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ui_space.h"

namespace th {

// RGBA8 pixels, row 0 at the top. Bump `version` after changing pixels so the GPU copy is refreshed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint64_t version = 1;
    bool linear = false;  // data (normal maps), not colour
};

struct UiDrawCmd {
    std::shared_ptr<const Image> image;  // null: a plain colour quad
    Rect rect;                           // where, in screen pixels
    Vec2 uvMin{0.0f, 0.0f};              // image space: (0,0) top left, (1,1) bottom right
    Vec2 uvMax{1.0f, 1.0f};
    Color color;             // multiplies the image
    Rect clip;               // drawn only inside; an empty clip means the whole screen
    bool alphaMask = false;  // image is a one-channel glyph atlas: use its red as alpha
};

struct UiBatch {
    std::vector<UiDrawCmd> cmds;
    void clear() { cmds.clear(); }
};

}  // namespace th
