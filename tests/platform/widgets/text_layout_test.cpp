#include "platform/widgets/text_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/widgets/font.h"
#include "platform/widgets/graphic.h"

namespace th {
namespace {

// A monospaced stand-in: em 10 px, every printable ASCII glyph 10 wide with an 8 x 8 ink box on the
// baseline; ascent 8, descent -2, so one line is 10 px. No Latin-1 glyphs.
BakedFont monoFont() {
    BakedFont f;
    f.face = "Mono";
    f.pixelSize = 10;
    f.ascent = 8;
    f.descent = -2;
    for (int c = 32; c < 127; ++c) {
        Glyph& g = f.glyphs[std::size_t(c)];
        g.present = true;
        g.advance = 10;
        if (c != ' ') g.max = {8, 8};
        g.uvMin = {float(c) / 256, 0};
        g.uvMax = {float(c + 1) / 256, 1};
    }
    return f;
}

struct Case {
    const char* name;
    const char* text;
    Vec2 box;
    TextAlign align;
    bool wrap;
    float lineSpacing;
    std::vector<float> widths;  // per line
    std::vector<float> lineX;   // x of each line's first glyph
    float firstBaseline;        // y of the first line's baseline (= its glyphs' bottom)
};

TEST(TextLayout, LinesBreakAndAlignAsAsked) {
    using A = TextAlign;
    const Case cases[] = {
        {"newline", "ab\ncd", {100, 100}, A::UpperLeft, true, 1, {20, 20}, {0, 0}, 92},
        {"blank line kept", "a\n\nb", {100, 100}, A::UpperLeft, true, 1, {10, 0, 10}, {0, 0, 0}, 92},
        {"wraps at the last blank that fits",
         "aaa bbb ccc",
         {75, 100},
         A::UpperLeft,
         true,
         1,
         {70, 30},
         {0, 0},
         92},
        {"a word longer than the box breaks anywhere",
         "abcdefgh",
         {35, 100},
         A::UpperLeft,
         true,
         1,
         {30, 30, 20},
         {0, 0, 0},
         92},
        {"no wrapping", "aaa bbb ccc", {35, 100}, A::UpperLeft, false, 1, {110}, {0}, 92},
        {"trailing blanks do not count when centring",
         "ab  ",
         {100, 100},
         A::UpperCenter,
         true,
         1,
         {20},
         {40},
         92},
        {"right", "ab\nabcd", {100, 100}, A::UpperRight, true, 1, {20, 40}, {80, 60}, 92},
        {"middle centres the block", "ab\ncd", {100, 100}, A::MiddleCenter, true, 1, {20, 20}, {40, 40}, 52},
        {"lower", "ab", {100, 100}, A::LowerLeft, true, 1, {20}, {0}, 2},
        {"line spacing", "a\nb\nc", {100, 100}, A::LowerRight, true, 2, {10, 10, 10}, {90, 90, 90}, 42},
        {"overflow keeps the top line at the top",
         "a b c",
         {10, 15},
         A::UpperLeft,
         true,
         1,
         {10, 10, 10},
         {0, 0, 0},
         7},
    };
    BakedFont font = monoFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout out;
        layoutText(font, c.text, c.box, TextStyle{10, c.align, c.lineSpacing, c.wrap}, out);
        EXPECT_EQ(out.lineWidths, c.widths);
        std::vector<float> firstX(out.lineWidths.size(), -1);
        float baseline = -1;
        for (const GlyphQuad& q : out.quads) {
            if (firstX[std::size_t(q.line)] < 0) firstX[std::size_t(q.line)] = q.rect.min.x;
            if (q.line == 0) baseline = q.rect.min.y;
        }
        for (std::size_t l = 0; l < firstX.size() && l < c.widths.size(); ++l)
            if (c.widths[l] > 0) {
                EXPECT_EQ(firstX[l], c.lineX.at(l)) << "line " << l;
            }
        EXPECT_EQ(baseline, c.firstBaseline);
    }
}

TEST(TextLayout, GlyphsScaleWithTheFontSizeAndCarryTheirAtlasPlace) {
    BakedFont font = monoFont();
    TextLayout out;
    layoutText(font, "A B", {200, 100}, TextStyle{20, TextAlign::UpperLeft, 1, true}, out);
    ASSERT_EQ(out.quads.size(), 2u);  // the blank draws nothing
    EXPECT_EQ(out.quads[1].rect.min, Vec2(40, 100 - 16));
    EXPECT_EQ(out.quads[1].rect.max, Vec2(56, 100));
    EXPECT_EQ(out.quads[1].uvMin, font.glyphs['B'].uvMin);
    EXPECT_EQ(out.extent, Vec2(60, 20));
}

TEST(TextLayout, MissingGlyphsAndBadBytesDrawAsQuestionMarks) {
    BakedFont font = monoFont();
    TextLayout out;
    layoutText(font, "\xC3\xA9x\xFF", {200, 100}, TextStyle{10, TextAlign::UpperLeft, 1, true}, out);
    ASSERT_EQ(out.quads.size(), 3u);  // é (not in this font), x, and a malformed byte
    EXPECT_EQ(out.quads[0].uvMin, font.glyphs['?'].uvMin);
    EXPECT_EQ(out.quads[2].uvMin, font.glyphs['?'].uvMin);
    EXPECT_EQ(out.lineWidths, std::vector<float>{30});

    std::vector<char32_t> cps;
    decodeUtf8("a\xE2\x82\xAC\xF0\x9F\x98\x80", cps);  // a, euro sign, an emoji
    EXPECT_EQ(cps, (std::vector<char32_t>{'a', 0x20AC, 0x1F600}));
}

// With background bakes on, a new size of a face baked before is baked on a worker thread and the
// nearest baked size stands in until it lands; a face's first size, and any size with them off, is
// baked at once.
TEST(Fonts, ANewSizeOfABakedFaceBakesInTheBackgroundWhileAnotherStandsIn) {
    FontLibrary lib;
    lib.setBakeInBackground(true);
    const BakedFont* small = lib.get("DejaVuSans", false, 20);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->pixelSize, 24);
    const std::uint64_t before = lib.generation();
    EXPECT_EQ(lib.get("DejaVuSans", false, 40), small);
    EXPECT_EQ(lib.get("DejaVuSans", true, 40)->pixelSize, 48);  // another face: its own size at once
    for (int i = 0; i < 1000 && lib.generation() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(lib.generation(), before + 1);
    const BakedFont* landed = lib.get("DejaVuSans", false, 40);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->pixelSize, 48);
    EXPECT_TRUE(landed->glyph('A').present);
    lib.setBakeInBackground(false);
    EXPECT_EQ(lib.get("DejaVuSans", false, 90)->pixelSize, 96);
    EXPECT_EQ(lib.generation(), before + 1);
}

// A size asked for ahead (a text shown from a scene's start) is baked on a worker; the get() that
// wants it takes that bake, even with background bakes off, and it counts as baked once.
TEST(Fonts, APrefetchedSizeIsTheOneGetGives) {
    FontLibrary lib;
    lib.prefetch("DejaVuSans", false, 40);
    lib.prefetch("DejaVuSans", false, 44);  // the same bake size: one bake
    const std::uint64_t before = lib.generation();
    const BakedFont* font = lib.get("DejaVuSans", false, 40);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pixelSize, 48);
    EXPECT_TRUE(font->glyph('A').present);
    EXPECT_EQ(lib.get("DejaVuSans", false, 44), font);
    EXPECT_LE(lib.generation(), before + 1);
    lib.prefetch("NoSuchFace", false, 20);  // falls back as get() does, and says so once
    EXPECT_EQ(lib.get("NoSuchFace", false, 20)->pixelSize, 24);
}

TEST(Fonts, TheGameFacesAreFoundBakedAndFallBack) {
    FontLibrary lib;
    EXPECT_EQ(lib.findFace("DejaVuSans", true).filename(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(lib.findFace("DejaVuSans-Bold", false).filename(), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(lib.findFace("Comfortaa", false).filename(), "Comfortaa-Regular.ttf");

    const BakedFont* sans = lib.get("DejaVuSans", false, 20);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->pixelSize, 24);               // the smallest bake size that is large enough
    EXPECT_TRUE(sans->glyph(U'\u00e9').present);  // Latin-1
    EXPECT_TRUE(sans->glyph(U'\u2014').present);  // an em dash
    EXPECT_EQ(&sans->glyph(U'\U0001F600'), &sans->glyph('?'));
    EXPECT_GT(sans->ascent, 0);
    EXPECT_LT(sans->descent, 0);
    bool ink = false;
    EXPECT_EQ(sans->atlas->channels, 1);
    for (std::size_t i = 0; i < sans->atlas->rgba.size() && !ink; ++i) ink = sans->atlas->rgba[i] > 128;
    EXPECT_TRUE(ink);
    EXPECT_EQ(lib.get("DejaVuSans", false, 22), sans);  // baked once

    Log::clear();
    const BakedFont* fallback = lib.get("NoSuchFace", false, 20);
    EXPECT_EQ(fallback, sans);
    EXPECT_TRUE(Log::contains("font \"NoSuchFace\" not found; using DejaVuSans"));

    lib.setSearchDirs({"/nonexistent"});
    EXPECT_EQ(lib.get("DejaVuSans", false, 20), nullptr);  // no text, no crash
}

// Each world bakes for its own screen: a large UI scale in one world leaves another's text alone.
TEST(Fonts, EachWorldHasItsOwnLibrary) {
    World big, small;
    big.ensureService<FontLibrary>().setPixelScale(4);
    EXPECT_EQ(small.ensureService<FontLibrary>().pixelScale(), 1);
    auto label = [](World& w) {
        auto* t = w.createNode("Label")->addComponent<Text>();
        t->setText("A");
        t->setFontSize(20);
        return t;
    };
    Text* a = label(big);
    Text* b = label(small);
    ASSERT_TRUE(a->layout() && b->layout());
    ASSERT_EQ(a->layout()->quads.size(), 1u);
    ASSERT_EQ(b->layout()->quads.size(), 1u);
    const BakedFont* large = big.ensureService<FontLibrary>().get("DejaVuSans", false, 20);
    const BakedFont* plain = small.ensureService<FontLibrary>().get("DejaVuSans", false, 20);
    EXPECT_EQ(large->pixelSize, 96);
    EXPECT_EQ(plain->pixelSize, 24);
    EXPECT_EQ(a->layout()->quads[0].uvMin, large->glyph('A').uvMin);
    EXPECT_EQ(b->layout()->quads[0].uvMin, plain->glyph('A').uvMin);
}

}  // namespace
}  // namespace th
