#pragma once
// Text layout: a UTF-8 string in a box, with a baked font's metrics, wrapping, "\n" line breaks,
// alignment and line spacing, to glyph quads. Pure: no GPU, no world.
#include <string_view>
#include <vector>

#include "platform/render/image.h"
#include "platform/widgets/font.h"

namespace th {

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float fontSize = 14;  // em size in pixels
    TextAlign align = TextAlign::UpperLeft;
    float lineSpacing = 1;  // factor on the font's line height
    bool wrap = true;       // break lines at blanks to fit the box's width; a longer word breaks anywhere
    bool operator==(const TextStyle&) const = default;
};

struct GlyphQuad {
    Rect rect;  // pixels, origin at the box's bottom left
    Vec2 uvMin{0.0f};
    Vec2 uvMax{0.0f};
    int line = 0;
};

struct TextLayout {
    std::vector<GlyphQuad> quads;   // drawn glyphs only (no blanks)
    std::vector<float> lineWidths;  // one per line, trailing blanks not counted
    Vec2 extent{0.0f};              // widest line, height of the block of lines
    int lineCount() const { return static_cast<int>(lineWidths.size()); }
};

// Lays text out in a box of boxSize pixels; lines that do not fit the height overflow it, aligned as
// asked. Reuses out's storage.
void layoutText(const BakedFont& font, std::string_view utf8, Vec2 boxSize, const TextStyle& style,
                TextLayout& out);

// UTF-8 to code points; a malformed byte reads as U+FFFD.
void decodeUtf8(std::string_view s, std::vector<char32_t>& out);

}  // namespace th
