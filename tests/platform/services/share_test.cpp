/*
 * Sends share requests, copies files to the pictures folder and opens one through the system, then
 * checks what reached a presenter, the disk or the URL record. While no presenter is installed,
 * requests land in a recorder shared by the whole process, so the fixture resets the presenter and
 * empties the recorder and the log before each test. The files come from a temporary folder owned
 * by the fixture, which goes away after TearDown.
 */
#include "platform/services/share.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/services/app_services.h"
#include "platform/services/url_opener.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        ShareSheet::setPresenter(nullptr);
        ShareSheet::recorder().clear();
    }
    void TearDown() override { ShareSheet::setPresenter(nullptr); }
    test::TempDir dir;
};

TEST_F(ShareTest, OpenHandsFileSubjectAndTextToThePresenter) {
    const auto shot = dir.write("screenshot.png", "png");
    const bool opened = ShareRequest()
                            .addFile(shot)
                            .setSubject("Tidyholm")
                            .setText("Repair the houses.\nhttps://play.google.com/store/apps/details?id=x\n")
                            .open();
    ASSERT_TRUE(opened);
    const auto& got = ShareSheet::recorder().requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].files, (std::vector<std::filesystem::path>{shot}));
    EXPECT_EQ(got[0].subject, "Tidyholm");
    EXPECT_EQ(got[0].text, "Repair the houses.\nhttps://play.google.com/store/apps/details?id=x\n");
}

TEST_F(ShareTest, MissingFileRefusesTheRequest) {
    EXPECT_FALSE(ShareRequest().addFile(dir / "gone.png").setSubject("s").open());
    EXPECT_TRUE(ShareSheet::recorder().requests().empty());
    EXPECT_TRUE(Log::contains("Share refused: no file at " + (dir / "gone.png").string()));
}

TEST_F(ShareTest, InstalledPresenterReceivesRequestsUntilReset) {
    // The test keeps its own shared_ptr, so the requests can still be counted after the sheet has
    // been given null.
    auto mine = std::make_shared<RecordingSharePresenter>();
    ShareSheet::setPresenter(mine);
    const auto shot = dir.write("a.png");
    ASSERT_TRUE(ShareRequest().addFile(shot).open());
    EXPECT_EQ(mine->requests().size(), 1u);
    EXPECT_TRUE(ShareSheet::recorder().requests().empty());

    ShareSheet::setPresenter(nullptr);
    ASSERT_TRUE(ShareRequest().addFile(shot).open());
    // Still 1: after the reset the second request went to the shared recorder alone, not to both.
    EXPECT_EQ(mine->requests().size(), 1u);
    EXPECT_EQ(ShareSheet::recorder().requests().size(), 1u);
}

TEST_F(ShareTest, CopyToPicturesNeverOverwrites) {
    // Nothing has created this folder yet and its name holds a space, so the copy has to make it
    // and take the variable's value as it stands.
    const auto pics = (dir / "Pictures here").string();
    test::ScopedEnv env("XDG_PICTURES_DIR", pics.c_str());
    // The same name in two source folders, so the files clash only at the destination.
    const auto first = dir.write("data/05-03-2021_14:07:09_screenshot.png", "first");
    const auto second = dir.write("other/05-03-2021_14:07:09_screenshot.png", "second");

    const auto a = ShareSheet::copyToPictures(first);
    const auto b = ShareSheet::copyToPictures(second);
    // Copying the same source again takes a new number too, even though an equal copy is there
    // already.
    const auto c = ShareSheet::copyToPictures(second);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, dir / "Pictures here/05-03-2021_14:07:09_screenshot.png");
    EXPECT_EQ(*b, dir / "Pictures here/05-03-2021_14:07:09_screenshot (1).png");
    EXPECT_EQ(*c, dir / "Pictures here/05-03-2021_14:07:09_screenshot (2).png");
    EXPECT_EQ(readAll(*a), "first");
    EXPECT_EQ(readAll(*b), "second");

    EXPECT_FALSE(ShareSheet::copyToPictures(dir / "missing.png"));
}

TEST_F(ShareTest, OpenWithSystemGoesThroughTheUrlOpener) {
    // A copy, not a reference, so the line at the end can put the old settings back.
    const auto saved = AppServices::settings();
    AppServices::settings().urlOpenMode = UrlOpenMode::Record;
    UrlOpener::clearRecord();
    const auto file = dir.write("my shot.png");
    EXPECT_TRUE(ShareSheet::openWithSystem(file));
    ASSERT_EQ(UrlOpener::opened().size(), 1u);
    EXPECT_EQ(UrlOpener::opened().back().url, UrlOpener::fileUrl(file));
    // The comparison above would also hold if fileUrl left the space alone, so the encoding is
    // checked by itself.
    EXPECT_NE(UrlOpener::opened().back().url.find("my%20shot.png"), std::string::npos);
    AppServices::settings() = saved;
}

}  // namespace
}  // namespace th
