#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/artgen/canvas.h"

namespace th::artgen {

// A TrueType font read from a file. An unreadable file gives an invalid font that draws nothing, so a
// missing font degrades the art instead of stopping the build.
class Font {
public:
    Font() = default;
    explicit Font(const std::string& path);

    bool valid() const { return impl_ != nullptr; }
    bool hasGlyph(int codepoint) const;
    // Advance width of ASCII text at the given pixel height (ascent to descent).
    float textWidth(std::string_view text, float px) const;
    // Height above the baseline of a capital letter at the given pixel height.
    float capHeight(float px) const;
    // Adds the coverage of the text to the mask, its baseline starting at (x, baseline), in mask pixels.
    void drawText(Mask& m, std::string_view text, float px, float x, float baseline) const;
    // Adds one glyph scaled to fit, centred, into the box [x0, x1] x [y0, y1], in mask pixels.
    void drawGlyphFit(Mask& m, int codepoint, float x0, float y0, float x1, float y1) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The fonts the art uses, found at their packaged locations.
struct Fonts {
    Font icons;    // Material Design icons
    Font display;  // rounded display face (Comfortaa Bold)
    Font bold;     // DejaVu Sans Bold
    Font regular;  // DejaVu Sans
};

// Loaded once; later calls return the same fonts.
const Fonts& fonts();

// Text and glyphs drawn on a canvas in its design units.
Mask textMask(const Canvas& c, const Font& f, std::string_view text, float px, float x, float baseline);
// Text centred on cx, with its capitals vertically centred on cy.
Mask centredText(const Canvas& c, const Font& f, std::string_view text, float px, float cx, float cy);
Mask glyphMask(const Canvas& c, int codepoint, float x0, float y0, float x1, float y1);

}  // namespace th::artgen
