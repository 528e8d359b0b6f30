/*
 * Checks how a resource path without an extension is turned into a file below one of several
 * roots. The fixture sets two roots in a temporary folder, and the tests place files in them to
 * see which one is found and what is logged when none is.
 */
#include "platform/services/resources.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
        content = dir / "content";
        generated = dir / "generated";
        // The order is the priority, content before generated. The roots are static, so TearDown
        // clears them for the next test.
        Resources::setRoots({content, generated});
    }
    void TearDown() override { Resources::setRoots({}); }

    test::TempDir dir;
    std::filesystem::path content, generated;
};

TEST_F(ResourcesTest, FirstRootThenFirstExtensionWins) {
    dir.write("generated/resources/Sounds/Click.wav");
    dir.write("generated/resources/Sounds/Win Sound.wav");
    dir.write("content/resources/Sounds/Click.ogg");
    dir.write("content/resources/Sounds/Pick.ogg");
    dir.write("content/resources/Sounds/Pick.wav");

    // For "Click" the generated root has the preferred .wav and content only an .ogg, yet content
    // wins: roots are tried first and extensions within a root second.
    struct Case {
        const char* path;
        std::filesystem::path expected;
    } cases[] = {
        {"Sounds/Click", content / "resources/Sounds/Click.ogg"},  // content beats generated
        {"Sounds/Pick", content / "resources/Sounds/Pick.wav"},    // .wav listed before .ogg
        {"Sounds/Win Sound", generated / "resources/Sounds/Win Sound.wav"},
    };
    for (const auto& c : cases) {
        auto found = Resources::find(c.path, {".wav", ".ogg"});
        ASSERT_TRUE(found) << c.path;
        EXPECT_EQ(*found, c.expected) << c.path;
    }
    EXPECT_TRUE(Log::lines().empty());
}

// "../secret" would lead from the resources folder to a file that does exist, so finding nothing
// shows that the path is refused and not merely absent.
TEST_F(ResourcesTest, MissingOrEscapingPathGivesNoneAndALogLine) {
    dir.write("content/secret.wav");
    dir.write("content/resources/Sounds/Folder.wav/inner.txt");  // a folder is not a resource
    for (const char* path : {"Sounds/Nope", "../secret", "/etc/passwd", "", "Sounds/Folder"}) {
        Log::clear();
        EXPECT_FALSE(Resources::find(path, {".wav"})) << path;
        // One line per failed lookup, whatever the cause.
        EXPECT_EQ(Log::lines().size(), 1u) << path;
    }
    Log::clear();
    Resources::find("Sounds/Nope", {".wav"});
    EXPECT_TRUE(Log::contains("Resource not found: \"Sounds/Nope\""));
    Log::clear();
    // Gives the same answer as find but leaves the log empty, for callers to whom a missing
    // resource is no surprise.
    EXPECT_FALSE(Resources::findQuiet("Sounds/Nope", {".wav"}));
    EXPECT_TRUE(Log::lines().empty());
}

}  // namespace
}  // namespace th
