/*
 * Drives the share component in a world stepped by hand and checks what comes out: the request the
 * recording presenter receives, the files in the test's data folder, and what the dialog's buttons
 * do. A share given a texture is complete when the call returns; one without leaves a wait running
 * that later frames advance, so that test counts frames. No renderer is created here, so the
 * finished capture is saved by the test itself. Tests that put a dialog presenter on the
 * process-wide share sheet take it off again.
 */
#include <memory>

#include "platform/render/texture.h"
#include "platform/services/url_opener.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "share/share_dialog.h"
#include "share_fixture.h"

namespace game::test {
namespace {

using ScreenshotShareTest = ShareFixture;

TEST_F(ScreenshotShareTest, AShareWithATextureWritesTheFileAndOpensTheSheetWithoutAWait) {
    th::World world;
    game::Test* share = addShare(world);
    auto texture = th::Texture::fromImage(solidImage(4, 2, 10, 200, 30));
    share->ShareScreenshotWithText(texture.get());

    ASSERT_EQ(shared().size(), 1u);  // no frame has run since
    const auto& req = shared()[0];
    EXPECT_EQ(req.files, std::vector<std::filesystem::path>{data / "screenshot.png"});
    EXPECT_EQ(req.subject, "Tidyholm");
    EXPECT_EQ(req.text, kShareText);
    EXPECT_EQ(share->url, "https://play.google.com/store/apps/details?id=com.tidyholm.game");
    const auto written = th::loadImage(data / "screenshot.png");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->width, 4);
    EXPECT_EQ(written->rgba, texture->image()->rgba);
}

TEST_F(ScreenshotShareTest, AShareWithoutATextureDropsTheOldImageAndWaitsForTheNewCapture) {
    th::World world;  // nothing renders here, so the capture is written by the test
    game::Test* share = addShare(world);
    // With this file left in place, the wait for a capture could take it for the new one and share
    // the older picture.
    data.write("screenshot.png", "an older share");
    share->ShareScreenshotWithText(nullptr);
    EXPECT_FALSE(std::filesystem::exists(data / "screenshot.png"));
    // Twenty frames are a third of a second, over six looks at 0.05 s each, and none may share
    // while the file is absent.
    for (int i = 0; i < 20; ++i) world.frame(kFrame);
    EXPECT_TRUE(shared().empty());

    ASSERT_TRUE(th::savePng(solidImage(2, 2, 0, 0, 0), data / "screenshot.png"));
    // Three frames of 1/60 s make up one 0.05 s interval, which bounds how late the share may
    // come.
    for (int i = 0; i < 3 && shared().empty(); ++i) world.frame(kFrame);  // it looks every 0.05 s
    ASSERT_EQ(shared().size(), 1u);
    EXPECT_EQ(shared()[0].text, kShareText);
    for (int i = 0; i < 10; ++i) world.frame(kFrame);
    EXPECT_EQ(shared().size(), 1u);  // the wait ended with the share
}

TEST_F(ScreenshotShareTest, ASceneNameThatIsNotAPlainFileNameWritesNothing) {
    th::World world;
    game::Test* share = addShare(world);
    auto texture = th::Texture::fromImage(solidImage(2, 2, 1, 2, 3));
    // The names climb out of the folder, go into a subfolder, are empty, or name the parent
    // itself; each is tried both with a texture and through Screenshot.
    for (const char* name : {"../escape.png", "sub/x.png", "", ".."}) {
        share->ScreenshotName = name;
        share->ShareScreenshotWithText(texture.get());
        share->Screenshot();
    }
    // Screenshot can deliver its share a frame after the call, so the check for no requests waits
    // for one.
    world.frame(kFrame);
    EXPECT_TRUE(shared().empty());
    EXPECT_FALSE(std::filesystem::exists(data.path().parent_path() / "escape.png"));
    EXPECT_TRUE(th::Log::contains("Test on /Share: ScreenshotName \"../escape.png\" is not a file name"));
}

TEST_F(ScreenshotShareTest, ClearingDeletesOnlyThePngFilesDirectlyInTheDataFolder) {
    th::World world;
    game::Test* share = addShare(world);
    // Two files must go and four must stay: two have other extensions, one PNG lies in a
    // subfolder, and archive.png.bak holds ".png" without ending in it.
    for (const char* f : {"screenshot.png", "05-03-2021_14:07:09_screenshot.png", "notes.txt", "save.db",
                          "Pictures/kept.png", "archive.png.bak"})
        data.write(f);
    share->Clear_SavedScreenShots();
    EXPECT_FALSE(std::filesystem::exists(data / "screenshot.png"));
    EXPECT_FALSE(std::filesystem::exists(data / "05-03-2021_14:07:09_screenshot.png"));
    for (const char* f : {"notes.txt", "save.db", "Pictures/kept.png", "archive.png.bak"})
        EXPECT_TRUE(std::filesystem::exists(data / f)) << f;
}

TEST_F(ScreenshotShareTest, TheDialogShowsTheShareAndCopiesOrOpensThePicture) {
    th::test::ScopedEnv pictures("XDG_PICTURES_DIR", (data / "Pictures").c_str());
    th::World world;
    game::Test* share = addShare(world);
    auto dialog = std::make_shared<ShareDialogPresenter>(world);
    th::ShareSheet::setPresenter(dialog);
    auto texture = th::Texture::fromImage(solidImage(8, 4, 250, 120, 0));
    share->ShareScreenshotWithText(texture.get());

    ASSERT_TRUE(dialog->isOpen());
    world.frame(kFrame);
    EXPECT_TRUE(dialog->dialog()->shown());
    EXPECT_EQ(dialog->content().subject, "Tidyholm");
    // The lookup relies on the dialog's nesting: the panel is the first child of the root's first
    // child, and the labels are found by name from there.
    auto labelOf = [&](const char* name) {
        th::Node* panel = dialog->dialog()->child(0)->child(0);
        return panel->findChild(name)->getComponent<th::Text>()->text();
    };
    EXPECT_EQ(labelOf("Subject"), "Tidyholm");
    EXPECT_EQ(labelOf("Text"), kShareText);
    th::Node* picture = dialog->dialog()->child(0)->child(0)->findChild("Frame")->child(0);
    auto* sprite = picture->getComponent<th::UiImage>()->sprite().get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width(), 8);

    dialog->copyButton()->getComponent<th::Button>()->click();
    dialog->copyButton()->getComponent<th::Button>()->click();  // a second copy never overwrites the first
    EXPECT_TRUE(std::filesystem::exists(data / "Pictures/screenshot.png"));
    EXPECT_EQ(dialog->status(), "Saved to " + (data / "Pictures/screenshot (1).png").string());

    th::UrlOpener::clearRecord();
    dialog->openButton()->getComponent<th::Button>()->click();
    ASSERT_EQ(th::UrlOpener::opened().size(), 1u);
    EXPECT_EQ(th::UrlOpener::opened()[0].url, th::UrlOpener::fileUrl(data / "screenshot.png"));

    dialog->closeButton()->getComponent<th::Button>()->click();
    EXPECT_FALSE(dialog->isOpen());
    // The presenter was built on this test's world, a local that is gone before TearDown runs, so
    // it leaves the sheet here.
    th::ShareSheet::setPresenter(nullptr);
}

// The dialog is a root kept across loads, so its buttons outlive the presenter that made them; a click
// then reaches nothing.
TEST_F(ScreenshotShareTest, TheDialogsButtonsDoNothingOnceThePresenterIsGone) {
    th::test::ScopedEnv pictures("XDG_PICTURES_DIR", (data / "Pictures").c_str());
    th::World world;
    game::Test* share = addShare(world);
    auto dialog = std::make_shared<ShareDialogPresenter>(world);
    th::ShareSheet::setPresenter(dialog);
    // The texture is a temporary that lasts until the end of this statement, so the share has to
    // finish with it during the call.
    share->ShareScreenshotWithText(th::Texture::fromImage(solidImage(8, 4, 250, 120, 0)).get());
    ASSERT_TRUE(dialog->isOpen());
    const th::Ref<th::Node> root = dialog->dialog();
    const th::Ref<th::Button> copy = dialog->copyButton()->getComponent<th::Button>();
    const th::Ref<th::Button> open = dialog->openButton()->getComponent<th::Button>();
    const th::Ref<th::Button> close = dialog->closeButton()->getComponent<th::Button>();
    // The sheet and the local variable each hold the presenter; both must let go before the clicks
    // can test its absence.
    th::ShareSheet::setPresenter(nullptr);
    dialog.reset();
    world.frame(kFrame);

    th::UrlOpener::clearRecord();
    for (const auto& b : {copy, open, close}) {
        ASSERT_TRUE(b);
        b->click();
    }
    // A root that is still active shows that the close click did nothing; the next two checks
    // cover copy and open.
    EXPECT_TRUE(root->activeSelf());
    EXPECT_FALSE(std::filesystem::exists(data / "Pictures/screenshot.png"));
    EXPECT_TRUE(th::UrlOpener::opened().empty());
}

}  // namespace
}  // namespace game::test
