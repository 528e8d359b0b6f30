// Captures of a really rendered screen (off screen, llvmpipe), and the share dialog as drawn. With
// TH_SCREENSHOT_DIR set, the dialog's picture is also saved there for a look.
#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/renderer.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"
#include "share/share_dialog.h"
#include "share_fixture.h"

namespace game::test {
namespace {

using Rgb = std::array<int, 3>;

// The colour at a UI point (origin bottom left) of a 1280 x 720 picture.
Rgb at(const th::Image& img, int x, int y) {
    // Picture rows run from the top while y counts from the bottom, so y is flipped: in a 1280 x
    // 720 picture y = 600 is row 119, and (100, 600) starts at byte (119 * 1280 + 100) * 4 =
    // 609680.
    const std::uint8_t* p =
        &img.rgba[(std::size_t(img.height - 1 - y) * std::size_t(img.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

// "dd-MM-yyyy_HH:mm:ss_" + name, digits where the pattern has '0'.
bool isStampedName(const std::string& file, const std::string& name) {
    // A '0' matches any digit, and that goes for a zero inside name as well; "screenshot.png" has
    // none. Only the shape is checked, so an impossible date passes too.
    const std::string pattern = "00-00-0000_00:00:00_" + name;
    if (file.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (pattern[i] == '0' ? !std::isdigit(static_cast<unsigned char>(file[i])) : file[i] != pattern[i])
            return false;
    return true;
}

// Compares channel by channel with the tolerance included: at the default, a difference of 6
// passes and 7 does not.
bool near(const Rgb& a, const Rgb& b, int tolerance = 6) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

// One display serves the whole suite, while each test gets its own world, UI system and renderer
// on top of it.
class ShareRenderTest : public ShareFixture {
protected:
    static void SetUpTestSuite() {
        th::DisplayOptions o;
        o.offscreenTarget = true;
        o.vsync = false;
        display_ = th::Display::create(o).release();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        ShareFixture::SetUp();
        // After a skip the test body does not run but TearDown still does, with renderer empty.
        if (!display_) GTEST_SKIP() << "no GL context";
        // The sample points in the tests are fixed for this size.
        display_->resize(1280, 720);
        ui.install(world);
        renderer = std::make_unique<th::Renderer>(world, *display_);
        ASSERT_TRUE(renderer->ready());
        // The "game": a teal background with the logo and a row of promotion tiles.
        th::Node* cam = world.createNode("Main Camera");
        cam->setTag("MainCamera");
        // Scaled to bytes this is 25.5, 140.25 and 153, which kTeal holds rounded; the two have to
        // change together.
        cam->addComponent<th::Camera>()->backgroundColor = {0.1f, 0.55f, 0.6f, 1};
        th::Node* canvas = world.createNode("Canvas");
        canvas->addComponent<th::Canvas>();
        th::Node* logo = world.createNode("Logo", canvas);
        logo->setPosition({640, 480, 0});
        logo->addComponent<th::UiRect>()->size = {560, 190};
        logo->addComponent<th::UiImage>()->setSprite(th::ResourceRef<th::Texture>("Sprites/Logo"));
        for (int i = 0; i < 4; ++i) {
            th::Node* tile = world.createNode("Tile", canvas);
            tile->setPosition({340.0f + 200 * float(i), 140, 0});
            tile->addComponent<th::UiRect>()->size = {160, 160};
            tile->addComponent<th::UiImage>()->setSprite(
                th::ResourceRef<th::Texture>("Promos/" + std::to_string(i) + "Ad"));
        }
        // addShare runs a frame, so the scene is complete before it.
        share = addShare(world);
    }
    void TearDown() override {
        // The renderer was built on the world and the display, so it goes first, while both still
        // exist.
        renderer.reset();
        ShareFixture::TearDown();
    }

    static inline th::Display* display_ = nullptr;
    th::World world;
    th::UiSystem ui;  // after the world: it goes first
    std::unique_ptr<th::Renderer> renderer;
    game::Test* share = nullptr;
};

const Rgb kTeal{26, 140, 153};

TEST_F(ShareRenderTest, ScreenshotWritesATimeStampedCaptureOfTheScreenAndSharesIt) {
    share->Screenshot();
    world.frame(kFrame);
    ASSERT_EQ(shared().size(), 1u);
    const auto& req = shared()[0];
    EXPECT_EQ(req.subject, "Subject goes here");
    EXPECT_EQ(req.text, "Hello world!");
    ASSERT_EQ(req.files.size(), 1u);
    EXPECT_EQ(req.files[0].parent_path(), data.path());
    EXPECT_TRUE(isStampedName(req.files[0].filename().string(), "screenshot.png")) << req.files[0];
    const auto img = th::loadImage(req.files[0]);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 1280);
    EXPECT_EQ(img->height, 720);
    // This point is clear of the logo and the tiles, so the camera's background colour is expected
    // there.
    EXPECT_TRUE(near(at(*img, 100, 600), kTeal));
}

TEST_F(ShareRenderTest, AShareWithoutATextureSharesTheScreenOnceTheCaptureHasLanded) {
    share->ShareScreenshotWithText();
    world.frame(kFrame);
    EXPECT_TRUE(shared().empty());  // the capture lands a few frames later
    // The wait is bounded at ten frames, about 0.17 s, so a capture that never lands fails the
    // size check below instead of hanging the test.
    for (int i = 0; i < 10 && shared().empty(); ++i) world.frame(kFrame);
    ASSERT_EQ(shared().size(), 1u);
    EXPECT_EQ(shared()[0].text, kShareText);
    const auto img = th::loadImage(data / "screenshot.png");
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(at(*img, 100, 600), kTeal));
    // The game view alone: the share control's panel, the dimming and banners are interface.
    EXPECT_TRUE(near(at(*img, 640, 480), kTeal)) << "no logo over the view";
    // This and the point before it are the positions SetUp gave the first tile and the logo, where
    // either would show if the interface were in the capture.
    EXPECT_TRUE(near(at(*img, 340, 140), kTeal)) << "no tile over the view";
}

TEST_F(ShareRenderTest, TheDialogDrawsThePictureOverAShadedGame) {
    auto dialog = std::make_shared<ShareDialogPresenter>(world);
    th::ShareSheet::setPresenter(dialog);
    share->ShareScreenshotWithText();
    for (int i = 0; i < 10 && !dialog->isOpen(); ++i) world.frame(kFrame);
    ASSERT_TRUE(dialog->isOpen());
    // The dialog may have opened during the loop's last frame; one more gives it a whole frame
    // before the picture is taken.
    world.frame(kFrame);
    const th::Image shot = renderer->captureImage();
    if (const char* dir = std::getenv("TH_SCREENSHOT_DIR"))
        th::savePng(shot, std::filesystem::path(dir) / "share-dialog.png");

    // A point beside the panel: its green must fall below 110, more than 30 under the background's
    // 140, to count as shaded.
    const Rgb outside = at(shot, 100, 650);
    EXPECT_LT(outside[1], kTeal[1] - 30) << "the game behind is shaded";
    EXPECT_TRUE(near(at(shot, 640, 258), {255, 250, 242}, 12)) << "the panel";
    // Teal at full strength here shows that the shading behind the dialog does not reach the
    // captured picture.
    EXPECT_TRUE(near(at(shot, 290, 420), kTeal, 12)) << "the captured picture in its frame";
    th::ShareSheet::setPresenter(nullptr);
}

}  // namespace
}  // namespace game::test
