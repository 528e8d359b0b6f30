/*
 * Turns a UTF-8 string into placed glyph quads. The text is decoded to code points, cut into
 * paragraphs at line feeds, and each paragraph is broken into index spans, which are then placed
 * one by one from the top line down. Breaking and placing use the same advance function, so
 * measured widths match the pen's steps. The decoded text and the spans sit in per-thread buffers
 * that are reused from call to call.
 */
#include "platform/widgets/text_layout.h"

#include <algorithm>
#include <limits>

namespace th {

namespace {

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }

// A half-open range of indices into the code points; an empty one is an empty line. "a\n\nb" gives
// [0, 1), [2, 2) and [3, 4).
struct LineSpan {
    std::size_t start;
    std::size_t end;  // one past the last code point, trailing blanks included
};

// Holds references to the font, the code points and the line list, so these must outlive it. Lines
// are appended, never cleared here.
class Breaker {
public:
    Breaker(const BakedFont& font, float scale, float maxWidth, const std::vector<char32_t>& cps,
            std::vector<LineSpan>& lines)
        : font_(font), scale_(scale), maxWidth_(maxWidth), cps_(cps), lines_(lines) {}

    float advance(char32_t c) const {
        // A tab is as wide as four spaces wherever it stands; other control characters take no
        // width.
        if (c == '\t') return 4 * font_.glyph(' ').advance * scale_;
        if (c < 32) return 0;
        return font_.glyph(c).advance * scale_;
    }
    float measure(std::size_t from, std::size_t to) const {
        while (to > from && isBlank(cps_[to - 1])) --to;
        float w = 0;
        for (std::size_t i = from; i < to; ++i) w += advance(cps_[i]);
        return w;
    }

    // Greedy: a line ends at its last blank before the first code point that would cross the width.
    void paragraph(std::size_t from, std::size_t to) {
        constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
        std::size_t lineStart = from;
        std::size_t lastBlank = kNone;
        float width = 0;
        for (std::size_t i = from; i < to; ++i) {
            char32_t c = cps_[i];
            float a = advance(c);
            // Blanks never start a new line themselves: they may run past the width, and measure
            // leaves them out at a line's end.
            if (isBlank(c)) {
                lastBlank = i;
                width += a;
                continue;
            }
            // The test on i gives each line at least one code point, so a glyph wider than the box
            // still gets placed.
            if (width + a > maxWidth_ && i > lineStart) {
                // With a width of 5 and advances of 1, "abc def" crosses at the e (index 5): the
                // line [0, 3) ends at the blank, the next starts at 4, and width restarts at 1 for
                // the d already passed. "abcdefg" has no blank and is cut at 5 itself.
                std::size_t end = lastBlank != kNone ? lastBlank : i;
                lines_.push_back({lineStart, end});
                lineStart = lastBlank != kNone ? lastBlank + 1 : i;
                lastBlank = kNone;
                width = measure(lineStart, i);
            }
            width += a;
        }
        // Pushed even when empty, so a paragraph yields at least one line and the line count below
        // is never 0.
        lines_.push_back({lineStart, to});
    }

private:
    const BakedFont& font_;
    float scale_;
    float maxWidth_;
    const std::vector<char32_t>& cps_;
    std::vector<LineSpan>& lines_;
};

}  // namespace

void decodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that
        // cannot start a sequence.
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || s.size() - i <= std::size_t(extra)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further
        // bytes. E2 82 AC starts as 2, becomes 0x82 and then 0x20AC.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is given up, so the bytes after it are decoded on their own: E2
            // 41 42 reads as U+FFFD, A, B.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
}

void layoutText(const BakedFont& font, std::string_view utf8, Vec2 boxSize, const TextStyle& style,
                TextLayout& out) {
    out.quads.clear();
    out.lineWidths.clear();
    out.extent = Vec2(0.0f);
    if (utf8.empty() || font.pixelSize <= 0 || style.fontSize <= 0) return;

    thread_local std::vector<char32_t> cps;
    thread_local std::vector<LineSpan> lines;
    decodeUtf8(utf8, cps);
    lines.clear();
    float scale = style.fontSize / font.pixelSize;
    float maxWidth = style.wrap && boxSize.x > 0 ? boxSize.x : std::numeric_limits<float>::infinity();
    Breaker breaker(font, scale, maxWidth, cps, lines);
    std::size_t from = 0;
    // The loop runs one past the end to close the last paragraph; a text that ends in a line feed
    // gets an empty last line.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
        if (i == cps.size() || cps[i] == '\n') {
            breaker.paragraph(from, i);
            from = i + 1;
        }
    }

    float ascent = font.ascent * scale;
    float lineHeight = (font.ascent - font.descent + font.lineGap) * scale * style.lineSpacing;
    // Line spacing counts only between lines. Ascent 8, descent -2, gap 2 and factors of 1 give a
    // line height of 12, and three lines take 2 * 12 + 10 = 34.
    float blockHeight = float(lines.size() - 1) * lineHeight + (font.ascent - font.descent) * scale;
    int row = static_cast<int>(style.align) / 3;  // 0 upper, 1 middle, 2 lower
    int column = static_cast<int>(style.align) % 3;
    // The y of the block's upper edge: a block of 34 in a box of 100 starts at 100, 67 or 34.
    float top = row == 0 ? boxSize.y : row == 1 ? (boxSize.y + blockHeight) * 0.5f : blockHeight;

    for (std::size_t l = 0; l < lines.size(); ++l) {
        float width = breaker.measure(lines[l].start, lines[l].end);
        out.lineWidths.push_back(width);
        out.extent.x = std::max(out.extent.x, width);
        float pen = column == 0 ? 0 : column == 1 ? (boxSize.x - width) * 0.5f : boxSize.x - width;
        float baseline = top - ascent - float(l) * lineHeight;
        for (std::size_t i = lines[l].start; i < lines[l].end; ++i) {
            char32_t c = cps[i];
            float a = breaker.advance(c);
            if (!isBlank(c) && c >= 32) {
                const Glyph& g = font.glyph(c);
                if (g.max.x > g.min.x && g.max.y > g.min.y) {
                    GlyphQuad q;
                    q.rect.min = {pen + g.min.x * scale, baseline + g.min.y * scale};
                    q.rect.max = {pen + g.max.x * scale, baseline + g.max.y * scale};
                    q.uvMin = g.uvMin;
                    q.uvMax = g.uvMax;
                    q.line = static_cast<int>(l);
                    out.quads.push_back(q);
                }
            }
            pen += a;
        }
    }
    out.extent.y = blockHeight;
}

}  // namespace th
