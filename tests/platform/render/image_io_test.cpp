#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/png.h"
#include "platform/render/ui_space.h"
#include "temp_folder.h"

namespace th::test {
namespace {

Image gradient(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.rgba.insert(img.rgba.end(),
                            {std::uint8_t(x * 40), std::uint8_t(y * 50), 7, std::uint8_t(255 - x)});
    return img;
}

TEST(Png, EncodeDecodeKeepsEveryPixelAndTheRowOrder) {
    Image img = gradient(5, 3);
    auto bytes = encodePng(img);
    ASSERT_FALSE(bytes.empty());
    auto back = decodeImage(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->rgba, img.rgba);
}

TEST(Png, SaveWritesTheWholeFileUnderItsNameAndNothingElse) {
    TempFolder dir;
    auto file = dir / "shot.png";
    ASSERT_TRUE(savePng(gradient(4, 4), file));
    auto loaded = loadImage(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rgba, gradient(4, 4).rgba);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
              1);  // no leftover temp file
}

TEST(Png, FailuresLogAndGiveNothing) {
    TempFolder dir;
    Log::clear();
    EXPECT_FALSE(savePng(gradient(2, 2), dir / "no" / "such" / "folder" / "x.png"));
    EXPECT_FALSE(savePng(Image{}, dir / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
    auto junk = dir / "junk.png";
    std::ofstream(junk) << "not a picture";
    EXPECT_FALSE(loadImage(junk));
    EXPECT_FALSE(loadImage(dir / "missing.png"));
    const std::uint8_t garbage[] = {1, 2, 3};
    EXPECT_FALSE(decodeImage(garbage, sizeof garbage));
    EXPECT_GE(Log::lines().size(), 5u);
}

TEST(UiSpace, FitsTheReferenceWithOneScaleCentred) {
    struct Case {
        Vec2 drawable;
        float scale;
        Vec2 offset;
    };
    for (Case c :
         {Case{{1280, 720}, 1, {0, 0}}, Case{{640, 360}, 0.5f, {0, 0}}, Case{{1280, 960}, 1, {0, 120}},
          Case{{1920, 720}, 1, {320, 0}}, Case{{2560, 1600}, 2, {0, 80}}}) {
        UiSpace s = UiSpace::fit(c.drawable, c.drawable);
        EXPECT_FLOAT_EQ(s.scale, c.scale) << c.drawable.x << "x" << c.drawable.y;
        EXPECT_EQ(s.offset, c.offset) << c.drawable.x << "x" << c.drawable.y;
        // The reference corners land on the fitted area's corners; the top-left pointer maps to the top left.
        EXPECT_EQ(s.uiToDrawable({0, 0}), c.offset);
        EXPECT_EQ(s.uiToDrawable({1280, 720}), c.offset + Vec2(1280, 720) * c.scale);
        Vec2 topLeft = s.windowToUi({c.offset.x, c.offset.y});
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, 720, 1e-3);
    }
}

TEST(UiSpace, PointerUnitsOfAHighDensityScreenAreScaledToPixels) {
    UiSpace s = UiSpace::fit({2560, 1440}, {1280, 720});  // two pixels per window unit
    EXPECT_FLOAT_EQ(s.scale, 2);
    Vec2 centre = s.windowToUi({640, 360});
    EXPECT_NEAR(centre.x, 640, 1e-3);
    EXPECT_NEAR(centre.y, 360, 1e-3);
    Vec2 p = s.windowToUi({100, 700});  // near the bottom left
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 20, 1e-3);
}

}  // namespace
}  // namespace th::test
