/*
 * Checks pictures going out to PNG and back, textures loaded through the resource roots, and the
 * mapping between window, pixel and UI coordinates. The picture tests compare raw RGBA bytes, so a
 * flipped row or a changed alpha fails them. Disk work stays in a TempFolder, and failures are
 * counted in the shared Log, which is cleared just before the part being counted. The roots are
 * shared state too, so the texture test puts back the ones it found.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "platform/core/log.h"
#include "platform/core/ui_space.h"
#include "platform/render/png.h"
#include "platform/render/texture.h"
#include "platform/services/resources.h"
#include "temp_folder.h"

namespace th::test {
namespace {

// Red and alpha vary by column and green by row, so moved pixels compare unequal: pixel (4, 2) is
// {160, 100, 7, 251}. The casts wrap modulo 256, so red starts over at x = 7, where 280 becomes
// 24.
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

// The picture is not square, so exchanging width and height would fail as well.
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
    // An image without pixels is refused, and the refusal must leave no file behind.
    EXPECT_FALSE(savePng(Image{}, dir / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
    auto junk = dir / "junk.png";
    std::ofstream(junk) << "not a picture";
    EXPECT_FALSE(loadImage(junk));
    EXPECT_FALSE(loadImage(dir / "missing.png"));
    const std::uint8_t garbage[] = {1, 2, 3};
    EXPECT_FALSE(decodeImage(garbage, sizeof garbage));
    // Five calls failed since the clear: two saves, two loads and one decode. The check is a
    // minimum, so a failure may log more than one line.
    EXPECT_GE(Log::lines().size(), 5u);
}

// Large enough that the decoder's buffers are mapped apart from the heap and grow while it inflates.
TEST(Png, ALargePictureReadsBackExactlyOnAnyThread) {
    TempFolder dir;
    Image big;
    big.width = 700;
    big.height = 400;
    // A fixed seed makes the noise the same on each run. The unsigned arithmetic wraps modulo
    // 2^32, and the top byte is taken because the low bits of such a generator repeat quickly.
    // Noise hardly compresses, so the decoder has to handle about all 1,120,000 bytes.
    std::uint32_t seed = 12345;
    for (int i = 0; i < big.width * big.height * 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        big.rgba.push_back(std::uint8_t(seed >> 24));
    }
    ASSERT_TRUE(savePng(big, dir / "big.png"));
    auto now = loadImage(dir / "big.png");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->rgba, big.rgba);
    // Only the decoding runs on the other thread; toImage() turns its result into an Image here.
    // get() waits for the worker, so the captured folder outlives its use.
    auto elsewhere = std::async(std::launch::async, [&] { return decodeFile(dir / "big.png"); });
    auto read = toImage(elsewhere.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, 700);
    EXPECT_EQ(read->rgba, big.rgba);
}

// A picture read ahead is the one load() gives: its pixels, its failure logged once, and the file the
// resource roots name when it is loaded.
TEST(Texture, APictureReadAheadIsTheOneLoadGives) {
    TempFolder one, two;
    auto saved = Resources::roots();
    auto solid = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        Image img;
        img.width = img.height = 2;
        for (int i = 0; i < 4; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
        return img;
    };
    for (const auto* dir : {&one, &two}) std::filesystem::create_directories(*dir / "resources" / "Sprites");
    ASSERT_TRUE(savePng(solid(255, 0, 0), one / "resources/Sprites/Red.png"));
    // Swapped.png exists under both roots, blue in the first and green in the second, so its
    // colour tells which root was read.
    ASSERT_TRUE(savePng(solid(0, 0, 255), one / "resources/Sprites/Swapped.png"));
    ASSERT_TRUE(savePng(solid(0, 255, 0), two / "resources/Sprites/Swapped.png"));
    std::ofstream(one / "resources/Sprites/Broken.png") << "not a picture";
    Resources::setRoots({one.path()});

    for (const char* path : {"Sprites/Red", "Sprites/Broken", "Sprites/Swapped", "Sprites/Missing"})
        Texture::prefetch(path);
    auto red = Texture::load("Sprites/Red");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->image()->rgba, solid(255, 0, 0).rgba);
    // Clearing after the prefetches means the one line counted below has to come from load()
    // itself, even though the file was already asked for.
    Log::clear();
    EXPECT_FALSE(Texture::load("Sprites/Broken"));
    EXPECT_EQ(Log::lines().size(), 1u);
    // Swapped was prefetched from the first root. Changing the roots now must make load() drop
    // that blue picture and return the green one.
    Resources::setRoots({two.path()});
    auto swapped = Texture::load("Sprites/Swapped");
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->image()->rgba, solid(0, 255, 0).rgba);
    EXPECT_FALSE(Texture::load("Sprites/Missing"));
    Resources::setRoots(saved);
}

// The scale is the smaller of width / 1280 and height / 720, and the canvas is the drawable
// divided by it. For 2400 x 1080 the ratios are 1.875 and 1.5, so the scale is 1.5 and the canvas
// 1600 x 720.
TEST(UiSpace, TheCanvasCoversTheScreenAndHoldsTheReference) {
    // Wide screens match the reference's height and grow in width; narrower ones match its width.
    struct Case {
        Vec2 drawable;
        float scale;
        Vec2 canvas;
    };
    for (Case c : {Case{{1280, 720}, 1, {1280, 720}}, Case{{640, 360}, 0.5f, {1280, 720}},
                   Case{{2400, 1080}, 1.5f, {1600, 720}}, Case{{1600, 720}, 1, {1600, 720}},
                   Case{{2048, 1536}, 1.6f, {1280, 960}}, Case{{1080, 2400}, 0.84375f, {1280, 2844.4445f}}}) {
        std::string where = std::to_string(int(c.drawable.x)) + "x" + std::to_string(int(c.drawable.y));
        UiSpace s = UiSpace::fit(c.drawable, c.drawable);
        EXPECT_FLOAT_EQ(s.scale, c.scale) << where;
        EXPECT_NEAR(s.canvas.x, c.canvas.x, 1e-2) << where;
        EXPECT_NEAR(s.canvas.y, c.canvas.y, 1e-2) << where;
        EXPECT_GE(s.canvas.x, 1280 - 1e-3) << where;
        EXPECT_GE(s.canvas.y, 720 - 1e-3) << where;
        EXPECT_EQ(s.portrait(), c.drawable.y > c.drawable.x) << where;
        // The canvas corners are the screen's corners; the top-left pointer maps to the top left.
        Vec2 corner = s.uiToDrawable(s.canvas);
        EXPECT_NEAR(corner.x, c.drawable.x, 1e-2) << where;
        EXPECT_NEAR(corner.y, c.drawable.y, 1e-2) << where;
        // Window y runs down and UI y runs up, so the window's origin lands at the full canvas
        // height.
        Vec2 topLeft = s.windowToUi({0, 0});
        EXPECT_NEAR(topLeft.x, 0, 1e-3) << where;
        EXPECT_NEAR(topLeft.y, s.canvas.y, 1e-2) << where;
        Vec2 back = s.uiToWindow(s.windowToUi({100, 50}));
        EXPECT_NEAR(back.x, 100, 1e-2) << where;
        EXPECT_NEAR(back.y, 50, 1e-2) << where;
    }
}

TEST(UiSpace, SafeRectIsTheCanvasLessTheInsets) {
    // A 20:9 phone on its side with a notch at the left and a gesture bar at the bottom.
    UiSpace s = UiSpace::fit({2400, 1080}, {2400, 1080}, Insets{120, 0, 60, 45});
    Rect r = s.safeRect();
    // Insets are in pixels and the scale is 1.5: 120 at the left becomes 80, 45 at the bottom
    // becomes 30, and 60 at the right leaves 1600 - 40 = 1560.
    EXPECT_NEAR(r.min.x, 80, 1e-3);
    EXPECT_NEAR(r.min.y, 30, 1e-3);
    EXPECT_NEAR(r.max.x, 1560, 1e-3);
    EXPECT_NEAR(r.max.y, 720, 1e-3);
    // Insets that leave nothing are ignored rather than collapsing the UI.
    Rect all = UiSpace::fit({800, 600}, {800, 600}, Insets{500, 0, 500, 0}).safeRect();
    // The insets take 1000 of 800 pixels, so the whole canvas is returned: at scale 0.625 that is
    // 1280 x 960.
    EXPECT_EQ(all.max - all.min, Vec2(1280, 960));
}

TEST(UiSpace, PointerUnitsOfAHighDensityScreenAreScaledToPixels) {
    UiSpace s = UiSpace::fit({2560, 1440}, {1280, 720});  // two pixels per window unit
    EXPECT_FLOAT_EQ(s.scale, 2);
    Vec2 centre = s.windowToUi({640, 360});
    EXPECT_NEAR(centre.x, 640, 1e-3);
    EXPECT_NEAR(centre.y, 360, 1e-3);
    // Window point (100, 700) is pixel (200, 1400), which is 40 pixels above the bottom of 1440;
    // divided by the scale of 2 that gives (100, 20).
    Vec2 p = s.windowToUi({100, 700});  // near the bottom left
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 20, 1e-3);
}

}  // namespace
}  // namespace th::test
