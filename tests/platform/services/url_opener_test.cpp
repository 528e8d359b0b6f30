/*
 * Checks how a URL is handed to an opener program, with a shell script in a temporary folder
 * standing for the program and writing down the arguments it gets. A test points the shared
 * settings at an opener, picks a mode and calls open, then waits for launched programs before it
 * looks for the argument file. The fixture restores the settings and clears the record of opened
 * URLs, as both outlive a test. The last test needs no fixture and checks how file paths become
 * URLs.
 */
#include "platform/services/url_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/services/app_services.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        saved = AppServices::settings();
        UrlOpener::clearRecord();
    }
    void TearDown() override {
        // Comes first because a script still running would be writing into the folder that is
        // removed right after this.
        UrlOpener::waitForLaunched();
        AppServices::settings() = saved;
        UrlOpener::clearRecord();
    }

    // A fake opener that writes its argument count and then each argument, NUL-terminated, beside itself.
    std::filesystem::path fakeOpener() {
        // NUL cannot occur inside an argument, so spaces and newlines in one do not blur where it
        // ends. The script finds its folder from $0, which saves writing the path into it.
        auto script = dir.write("opener.sh",
                                "#!/bin/sh\n"
                                "out=\"$(dirname \"$0\")/argv\"\n"
                                "printf '%s\\0' \"$#\" > \"$out\"\n"
                                "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out\"; done\n");
        chmod(script.c_str(), 0755);
        return script;
    }

    // Gives the count as the first item, then the arguments; empty if the script never ran, as
    // there is no file then.
    std::vector<std::string> recordedArgv() {
        std::ifstream in(dir / "argv", std::ios::binary);
        std::vector<std::string> out;
        std::string item;
        while (std::getline(in, item, '\0')) out.push_back(item);
        return out;
    }

    test::TempDir dir;
    ServiceSettings saved;
};

TEST_F(UrlOpenerTest, HostileUrlReachesTheOpenerAsOneArgumentAndRunsNothing) {
    AppServices::settings().opener = fakeOpener().string();
    AppServices::settings().urlOpenMode = UrlOpenMode::Launch;
    // Would appear if a shell expanded either the $(...) or the backquoted part of the URL.
    const auto marker = dir / "pwned";
    const std::string url = "https://example.com/a b?q=\"x\"&r='y';$(touch " + marker.string() + ");`touch " +
                            marker.string() + "` | rm -rf ~ ; echo";

    ASSERT_TRUE(UrlOpener::open(url));
    UrlOpener::waitForLaunched();

    EXPECT_EQ(recordedArgv(), (std::vector<std::string>{"1", url}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    ASSERT_EQ(UrlOpener::opened().size(), 1u);
    EXPECT_EQ(UrlOpener::opened().back().url, url);
    EXPECT_TRUE(UrlOpener::opened().back().launched);
}

TEST_F(UrlOpenerTest, InvalidUrlsAreRefusedWithALogLine) {
    AppServices::settings().opener = fakeOpener().string();
    AppServices::settings().urlOpenMode = UrlOpenMode::Launch;
    // The cases cover a missing scheme, one that starts with a digit or a dash or holds a space,
    // nothing after the colon, and control characters further on.
    for (const char* url : {"", "no-scheme-here", ":missing", "1http://x", "http:", "-x:y", "ht tp://x",
                            "https://a\nb", "market://details?id=\x7f"}) {
        Log::clear();
        EXPECT_FALSE(UrlOpener::open(url)) << url;
        EXPECT_EQ(Log::lines().size(), 1u) << url;
    }
    EXPECT_TRUE(UrlOpener::opened().empty());
    // Without the wait, a script launched by mistake could write its file after the check.
    UrlOpener::waitForLaunched();
    EXPECT_FALSE(std::filesystem::exists(dir / "argv"));
}

TEST_F(UrlOpenerTest, RecordModeLaunchesNothing) {
    AppServices::settings().opener = fakeOpener().string();
    AppServices::settings().urlOpenMode = UrlOpenMode::Record;
    EXPECT_TRUE(UrlOpener::open("market://details?id=com.example.app"));
    UrlOpener::waitForLaunched();
    EXPECT_FALSE(std::filesystem::exists(dir / "argv"));
    ASSERT_EQ(UrlOpener::opened().size(), 1u);
    EXPECT_FALSE(UrlOpener::opened().back().launched);
    EXPECT_TRUE(Log::contains("Open URL (not launched): market://details?id=com.example.app"));
}

TEST_F(UrlOpenerTest, AutoModeWithoutADesktopOnlyRecords) {
    // Null unsets each variable for this scope, so the result is the same when the tests run
    // inside a desktop session.
    test::ScopedEnv noX("DISPLAY", nullptr), noWayland("WAYLAND_DISPLAY", nullptr);
    AppServices::settings().opener = fakeOpener().string();
    AppServices::settings().urlOpenMode = UrlOpenMode::Auto;
    EXPECT_TRUE(UrlOpener::open("https://example.com"));
    UrlOpener::waitForLaunched();
    EXPECT_FALSE(std::filesystem::exists(dir / "argv"));
}

TEST_F(UrlOpenerTest, MissingOpenerProgramIsALoggedFailure) {
    AppServices::settings().opener = (dir / "no-such-opener").string();
    AppServices::settings().urlOpenMode = UrlOpenMode::Launch;
    EXPECT_FALSE(UrlOpener::open("https://example.com"));
    ASSERT_FALSE(Log::lines().empty());
    EXPECT_EQ(Log::lines().back().level, LogLevel::Error);
}

TEST(FileUrl, EncodesEverythingButPlainPathCharacters) {
    // Slashes, colons, dashes and underscores stay, while space, # and % become %20, %23 and %25;
    // a bare # would start a fragment.
    EXPECT_EQ(UrlOpener::fileUrl("/tmp/05-03-2021_14:07:09_my shot#1%.png"),
              "file:///tmp/05-03-2021_14:07:09_my%20shot%231%25.png");
    EXPECT_TRUE(UrlOpener::fileUrl("relative.png").starts_with("file:///"));
}

}  // namespace
}  // namespace th
