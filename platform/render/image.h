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

// Pixels, row 0 at the top: RGBA8, or one 8-bit channel (glyph coverage, sampled as red). Bump
// `version` after changing pixels so the GPU copy is refreshed.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * channels bytes
    std::uint64_t version = 1;
    bool linear = false;  // data (normal maps), not colour
    int channels = 4;     // 4 or 1
    bool opaque = false;  // known to have no transparent pixel (Texture keeps it up to date)
    // The file the pixels were read from. Such a picture keeps no copy of its pixels once the GPU has
    // one: the renderer frees `rgba` after the upload (width and height stay) and reads the file again
    // should it need them. Empty: the pixels are the only copy and stay.
    std::string file = {};

    std::size_t byteCount() const { return std::size_t(width) * std::size_t(height) * std::size_t(channels); }
    bool hasPixels() const { return width > 0 && height > 0 && rgba.size() >= byteCount(); }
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
