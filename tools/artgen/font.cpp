/*
 * Loads TrueType fonts through stb_truetype and draws text and icons as coverage in a Mask. Font
 * methods work in mask pixels, and the free functions at the end take a canvas's design units and
 * multiply by its ss() before calling them. Measuring and drawing advance the pen by the same
 * rule, so centring from textWidth agrees with what drawText puts down. A font that failed to load
 * measures zero width and draws nothing, and glyphMask replaces a missing icon with a disc.
 */
#include "tools/artgen/font.h"

#include <stb_truetype.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace th::artgen {

// The stbtt_fontinfo keeps a pointer into the file bytes, so both live together and data must not
// change after stbtt_InitFont. Copies of a Font share one Impl.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    auto impl = std::make_shared<Impl>();
    impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (impl->data.empty() || offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) return;
    // Assigned only after stbtt_InitFont succeeds, so a non-null impl_ means a usable font; the
    // other methods test just that.
    impl_ = std::move(impl);
}

bool Font::hasGlyph(int codepoint) const {
    // Glyph index 0 is the font's "missing" glyph.
    return impl_ && stbtt_FindGlyphIndex(&impl_->info, codepoint) != 0;
}

namespace {

// Renders one glyph with its origin at (ox, oy) in mask pixels, keeping the larger coverage.
void blitGlyph(const stbtt_fontinfo& info, Mask& m, int codepoint, float scale, float ox, float oy) {
    // Splits the origin into a whole pixel and a fraction. The fraction goes into the rasteriser,
    // so an origin at 10.75 is drawn with a 0.75 shift rather than snapped.
    float fx = std::floor(ox), fy = std::floor(oy);
    float sx = ox - fx, sy = oy - fy;
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(&info, codepoint, scale, scale, sx, sy, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // A space has an empty box, so there is nothing to draw; the caller still advances past it.
    if (w <= 0 || h <= 0) return;
    std::vector<unsigned char> bmp(static_cast<size_t>(w) * h);
    stbtt_MakeCodepointBitmapSubpixel(&info, bmp.data(), w, h, w, scale, scale, sx, sy, codepoint);
    int bx = static_cast<int>(fx) + x0, by = static_cast<int>(fy) + y0;
    for (int y = 0; y < h; ++y) {
        int ty = by + y;
        if (ty < 0 || ty >= m.height()) continue;
        for (int x = 0; x < w; ++x) {
            int tx = bx + x;
            if (tx < 0 || tx >= m.width()) continue;
            float v = bmp[static_cast<size_t>(y) * w + x] / 255.0f;
            // Taking the maximum instead of adding keeps overlapping neighbours from exceeding
            // full coverage.
            m.at(tx, ty) = std::max(m.at(tx, ty), v);
        }
    }
}

float pixelScale(const stbtt_fontinfo& info, float px) { return stbtt_ScaleForPixelHeight(&info, px); }

}  // namespace

float Font::textWidth(std::string_view text, float px) const {
    if (!impl_) return 0;
    float scale = pixelScale(impl_->info, px);
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int adv, lsb;
        // Each byte is taken as one codepoint, and the cast keeps bytes above 127 from turning
        // negative. Multi-byte UTF-8 would come out as several separate characters.
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<unsigned char>(text[i]), &adv, &lsb);
        w += adv * scale;
        if (i + 1 < text.size())
            w += scale * stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<unsigned char>(text[i]),
                                                       static_cast<unsigned char>(text[i + 1]));
    }
    return w;
}

float Font::capHeight(float px) const {
    // The 0.7 estimate keeps vertical layout reasonable without a font.
    if (!impl_) return px * 0.7f;
    int x0, y0, x1, y1;
    if (!stbtt_GetCodepointBox(&impl_->info, 'H', &x0, &y0, &x1, &y1)) return px * 0.7f;
    return y1 * pixelScale(impl_->info, px);
}

void Font::drawText(Mask& m, std::string_view text, float px, float x, float baseline) const {
    if (!impl_) return;
    float scale = pixelScale(impl_->info, px);
    // Must advance exactly as textWidth does, kerning included, or centred text drifts.
    for (size_t i = 0; i < text.size(); ++i) {
        int cp = static_cast<unsigned char>(text[i]);
        blitGlyph(impl_->info, m, cp, scale, x, baseline);
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&impl_->info, cp, &adv, &lsb);
        x += adv * scale;
        if (i + 1 < text.size())
            x += scale *
                 stbtt_GetCodepointKernAdvance(&impl_->info, cp, static_cast<unsigned char>(text[i + 1]));
    }
}

void Font::drawGlyphFit(Mask& m, int codepoint, float x0, float y0, float x1, float y1) const {
    if (!impl_) return;
    int gx0, gy0, gx1, gy1;
    if (!stbtt_GetCodepointBox(&impl_->info, codepoint, &gx0, &gy0, &gx1, &gy1) || gx1 <= gx0 || gy1 <= gy0)
        return;
    // The smaller ratio wins, so the glyph fits both ways without distortion.
    float scale =
        std::min((x1 - x0) / static_cast<float>(gx1 - gx0), (y1 - y0) / static_cast<float>(gy1 - gy0));
    float ox = (x0 + x1) * 0.5f - (gx0 + gx1) * 0.5f * scale;
    // Font y grows upwards and mask y downwards, hence the plus sign here against the minus for
    // ox. For a 100x100 box at 0 and a glyph spanning 0..1000 by 0..500, the scale is 0.1, ox is 0
    // and oy is 75, so the glyph covers rows 25 to 75.
    float oy = (y0 + y1) * 0.5f + (gy0 + gy1) * 0.5f * scale;
    blitGlyph(impl_->info, m, codepoint, scale, ox, oy);
}

namespace {

// Takes the first path that loads, so order means preference. If none does, it warns and returns
// an invalid font.
Font findFont(const char* what, std::initializer_list<const char*> paths) {
    for (const char* p : paths) {
        Font f(p);
        if (f.valid()) return f;
    }
    std::fprintf(stderr, "th_artgen: warning: no %s font found; art drawn without it\n", what);
    return {};
}

}  // namespace

const Fonts& fonts() {
    // A function-local static: initialised on the first call, even with several threads calling,
    // so each warning is printed at most once.
    static const Fonts all{
        findFont("icon",
                 {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"}),
        findFont("display", {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}),
        findFont("bold", {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}),
        findFont("regular", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}),
    };
    return all;
}

Mask textMask(const Canvas& c, const Font& f, std::string_view text, float px, float x, float baseline) {
    Mask m = c.empty();
    float s = static_cast<float>(c.ss());
    f.drawText(m, text, px * s, x * s, baseline * s);
    return m;
}

Mask centredText(const Canvas& c, const Font& f, std::string_view text, float px, float cx, float cy) {
    float w = f.textWidth(text, px);
    // The baseline goes half a capital's height below cy: with capitals 14 high and cy 50 it is
    // 57, and they span 43 to 57.
    return textMask(c, f, text, px, cx - w / 2, cy + f.capHeight(px) / 2);
}

Mask glyphMask(const Canvas& c, int codepoint, float x0, float y0, float x1, float y1) {
    Mask m = c.empty();
    float s = static_cast<float>(c.ss());
    const Font& icons = fonts().icons;
    if (icons.hasGlyph(codepoint)) {
        icons.drawGlyphFit(m, codepoint, x0 * s, y0 * s, x1 * s, y1 * s);
    } else {
        // Without the icon font a plain disc keeps the sprite usable.
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, r = std::min(x1 - x0, y1 - y0) / 2;
        // Shapes are given in design units, so these coordinates are not multiplied by s as those
        // for the font are.
        m = c.shape([&](float x, float y) { return sd::circle(x, y, cx, cy, r); });
    }
    return m;
}

}  // namespace th::artgen
