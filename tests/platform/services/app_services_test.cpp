/*
 * Checks where the application keeps its data, how it forms the address of its store page, and how
 * its settings are read from a file. These services are static and shared by the whole process, so
 * the fixture saves the settings before a test and puts them back after it.
 */
#include "platform/services/app_services.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        saved = AppServices::settings();
    }
    // Also drops the folder override, which would otherwise carry over into the next test.
    void TearDown() override {
        AppServices::settings() = saved;
        AppServices::setDataFolder({});
    }
    test::TempDir dir;
    ServiceSettings saved;
};

TEST_F(AppServicesTest, DataFolderFollowsOverrideThenXdgThenHome) {
    const auto home = (dir / "home").string();
    const auto xdg = (dir / "xdg").string();
    // An override comes first and is used as it is. Then comes an absolute XDG_DATA_HOME, then
    // HOME, each with a folder of the application's own below it.
    struct Case {
        const char* xdgValue;
        std::filesystem::path overrideFolder;
        std::filesystem::path expected;
    } cases[] = {
        {nullptr, {}, dir / "home/.local/share/tidyholm"},
        {xdg.c_str(), {}, dir / "xdg/tidyholm"},
        {"relative/xdg", {}, dir / "home/.local/share/tidyholm"},  // not absolute: ignored
        {xdg.c_str(), dir / "cli", dir / "cli"},
    };
    test::ScopedEnv h("HOME", home.c_str());
    for (const auto& c : cases) {
        test::ScopedEnv x("XDG_DATA_HOME", c.xdgValue);
        // Set in each round, since the empty path of the first three cases means no override.
        AppServices::setDataFolder(c.overrideFolder);
        EXPECT_EQ(AppServices::dataFolder(), c.expected);
        // Nothing in the test makes these folders, so finding them shows that the service did.
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
}

TEST_F(AppServicesTest, StorePageUsesHostAndPackageSettings) {
    EXPECT_EQ(AppServices::storePageUrl(), "https://play.google.com/store/apps/details?id=com.tidyholm.game");
    AppServices::settings().storeHost = "store.example.org";
    AppServices::settings().packageId = "org.example.game";
    EXPECT_EQ(AppServices::storePageUrl(),
              "https://store.example.org/store/apps/details?id=org.example.game");
    // The argument replaces the package for this call only in the address; the host still comes
    // from the settings.
    EXPECT_EQ(AppServices::storePageUrl("com.other"),
              "https://store.example.org/store/apps/details?id=com.other");
}

// A field of the wrong type costs only itself: the fields around it are read, and the log names
// the file and the field.
TEST_F(AppServicesTest, SettingsFileKeepsDefaultsForWhatItCannotRead) {
    const auto file = dir.write("app.json", R"({
        // comments are allowed
        "packageId": "org.example.game",
        "storeHost": 42,
        "urlOpenMode": "record"
    })");
    const auto s = ServiceSettings::load(file);
    EXPECT_EQ(s.packageId, "org.example.game");
    EXPECT_EQ(s.storeHost, "play.google.com");
    EXPECT_EQ(s.urlOpenMode, UrlOpenMode::Record);
    EXPECT_TRUE(Log::contains(file.string() + ": field \"storeHost\" has the wrong type; default kept"));

    // Text that does not parse and a file that does not exist both leave the defaults.
    const auto bad = dir.write("bad.json", "{ not json");
    EXPECT_EQ(ServiceSettings::load(bad).packageId, "com.tidyholm.game");
    EXPECT_EQ(ServiceSettings::load(dir / "missing.json").opener, "xdg-open");
}

}  // namespace
}  // namespace th
