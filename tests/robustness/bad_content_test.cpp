// Broken content: a copy of the content folder with one thing broken, run with --content. Each must
// stop the game with its clear error (naming the file) and exit status 2, never a crash.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/game_process.h"

namespace robust {
namespace {

namespace fs = std::filesystem;

// One edit to one content file. The fields are plain pointers, so the text behind them has to live
// until the last case has run.
struct Breakage {
    const char* name;
    const char* file;     // under the content folder
    const char* find;     // replaced at its first place; "" replaces the whole file
    const char* replace;  // nullptr deletes the file
    // Matched as a substring of the error line, so it can be a file name, a key, a bad value or a
    // piece of the message.
    const char* named;    // what the error must name
};

const char* kScene = "scenes/SampleScene.json";
const char* kHouse = "houses/My House.json";

// The reserve avoids repeated regrowth for the very long strings below. A negative n would turn
// into a huge size there.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * std::size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
// An object inside the children of the one before, n deep, ahead of the scene's own objects.
std::string deepChildren(int n) {
    // Takes the place of the text that opens the scene's object list. With n = 2 it opens two
    // nested objects and closes both, so the brackets balance and depth is the one thing wrong.
    // The final comma lets the scene's first real object follow.
    return "\"objects\": [" + repeat("{\"name\": \"n\", \"children\": [", n) + repeat("]}", n) + ",";
}
// Replaces a whole field: n = 2 gives joyStick the value [[]], which is valid JSON.
std::string deepArrays(int n) { return "\"joyStick\": " + repeat("[", n) + repeat("]", n); }

// These strings are named constants because kCases keeps their c_str() pointers; a temporary would
// leave them dangling. They stand above kCases since globals in one source file are initialised
// from top to bottom.
const std::string kChildren100k = deepChildren(100000);
const std::string kChildren10k = deepChildren(10000);
const std::string kArrays100k = deepArrays(100000);
// Has to match the scene file to the letter, line breaks and indentation included. It ends after
// the first coordinate, so a replacement ending in a comma leaves the other coordinates in place.
const std::string kPlayerAt = "\"tag\": \"Player\",\n   \"layer\": \"Player\",\n   \"position\": [\n    2.5,";

// A find text must occur in its file, and its first occurrence has to be the intended one. The
// number cases split by type: 1e400 is beyond a double, whose limit is near 1.8e308, while 1e39
// fits a double but not a float, whose limit is near 3.4e38.
const std::vector<Breakage> kCases = {
    {"SceneEmpty", kScene, "", "", "SampleScene.json"},
    {"SceneNotAnObject", kScene, "", "[1, 2, 3]", "SampleScene.json"},
    {"SceneSyntax", kScene, "\"objects\": [", "\"objects\": [[", "SampleScene.json"},
    {"SceneMissing", kScene, "", nullptr, "SampleScene"},
    {"StartSceneUnknownType", "scenes/Start.json", "\"HomeScene\"", "\"HomeSceneX\"", "Start.json"},
    {"UnknownComponentType", kScene, "\"type\": \"BoxCollider\"", "\"type\": \"BoxColliderX\"",
     "BoxColliderX"},
    {"UnknownField", kScene, "\"joyStick\": \"#joystick\"", "\"joyStik\": \"#joystick\"", "joyStik"},
    {"FieldOfTheWrongType", kScene, "\"joyStick\": \"#joystick\"", "\"joyStick\": 42", "joyStick"},
    {"DanglingReference", kScene, "\"joyStick\": \"#joystick\"", "\"joyStick\": \"#nobody\"", "joyStick"},
    {"UnknownMethodInABinding", kScene, "\"method\": \"settingsBtn\"", "\"method\": \"settingsBtnX\"",
     "settingsBtnX"},
    {"MissingPrefab", kScene, "\"prefab:prefabs/Ad Object\"", "\"prefab:prefabs/Nothing\"", "Nothing"},
    {"BadColour", kScene, "\"color\": \"#fff4e0\"", "\"color\": \"not a colour\"", "color"},
    {"MissingHouseFile", kScene, "\"source\": \"houses/My House\"", "\"source\": \"houses/No House\"",
     "No House"},
    {"HouseEmpty", kHouse, "", "", "My House"},
    {"HouseSyntax", kHouse, "\"rooms\": [", "\"rooms\": [,", "My House"},
    {"HouseUnknownKey", kHouse, "\"wallHeight\": 2.8", "\"wallHight\": 2.8", "wallHight"},
    {"HouseWallTooHigh", kHouse, "\"wallHeight\": 2.8", "\"wallHeight\": 99", "wallHeight"},
    {"RoomNameWithSlash", kHouse, "\"name\": \"Kitchen\"", "\"name\": \"Kit/chen\"", "Kit/chen"},
    {"RoomNameTwice", kHouse, "\"name\": \"Kitchen\"", "\"name\": \"Drawing Room\"", "Drawing Room"},
    {"RoomSizeNotANumber", kHouse, "\"size\": [5.5, 5.0]", "\"size\": [\"5.5\", 5.0]", "size"},
    {"DoorIntoNowhere", kHouse, "\"wall\": \"east\", \"offset\": 3.8", "\"wall\": \"south\", \"offset\": 3.8",
     "Door A0"},
    {"UnknownFurniture", kHouse, "\"item\": \"sofa\"", "\"item\": \"spaceship\"", "spaceship"},
    {"FurnitureOutsideTheRoom", kHouse, "\"at\": [3.2, 3.0]", "\"at\": [30, 3.0]", "sticks out"},
    {"TaskNameTwice", kHouse, "\"name\": \"Old Magazines\"", "\"name\": \"Pizza Box Bag\"", "Pizza Box Bag"},
    {"UnknownTaskKind", kHouse, "\"kind\": \"bag\", \"name\": \"Pizza",
     "\"kind\": \"bog\", \"name\": \"Pizza", "bog"},
    {"ChildrenNested10000Deep", kScene, "\"objects\": [", kChildren10k.c_str(), "nested deeper than 64"},
    {"ChildrenNested100000Deep", kScene, "\"objects\": [", kChildren100k.c_str(), "nested deeper than 64"},
    {"ArraysNested100000DeepInAField", kScene, "\"joyStick\": \"#joystick\"", kArrays100k.c_str(),
     "nested deeper than 64"},
    {"NumberBeyondADouble", kScene, kPlayerAt.c_str(),
     "\"tag\": \"Player\", \"layer\": \"Player\", \"position\": [1e400,",
     "SampleScene.json: after objects[2].position: "},
    {"PlayerPositionBeyondAFloat", kScene, kPlayerAt.c_str(),
     "\"tag\": \"Player\", \"layer\": \"Player\", \"position\": [1e39,",
     "objects[2].position[0]: the number 1e+39 is too large"},
    {"HouseNumberBeyondAFloat", kHouse, "\"wallHeight\": 2.8", "\"wallHeight\": -1e39",
     "wallHeight: the number -1e+39 is too large"},
    {"ProjectSyntax", "project.json", "", "{", "project.json"},
    {"ProjectNoScenes", "project.json", "\"scenes\"", "\"scenez\"", "project.json"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Breakage. Failures then show the case name instead of raw bytes.
void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

// Plays into the house: a break anywhere in the game scene or its houses must have shown by then.
const char* kPlay = R"(store-set Tutorial int 1
wait 0.5
press "/Canvas/Main Menu/Buttons/Play"
wait 2.5
expect "/Canvas/Joystick Panel" shown
quit
)";

class BrokenContent : public ::testing::TestWithParam<Breakage> {};

// The control for the cases below: the same copy and the same script, without an edit, must end
// with status 0. If this fails, look at the copying or the script before the broken cases.
TEST(BrokenContentCopy, PlaysWhenNothingIsBroken) {
    TempDir tmp("th-content");
    fs::copy(contentDir(), tmp.path() / "content", fs::copy_options::recursive);
    writeFile(tmp.path() / "play.script", kPlay);
    GameLaunch launch(tmp.path() / "play.script", tmp.path() / "data");
    launch.contentDir = tmp.path() / "content";
    GameRun run = runGame(launch);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.log;
}

TEST_P(BrokenContent, StopsWithItsErrorAndStatus2) {
    const Breakage& b = GetParam();
    TempDir tmp("th-content");
    const fs::path content = tmp.path() / "content";
    // Each case edits its own full copy, so the real content stays as it is and cases can't affect
    // each other.
    fs::copy(contentDir(), content, fs::copy_options::recursive);
    const fs::path file = content / b.file;
    // The null test has to come first. SceneMissing has both a null replace and an empty find, and
    // the next branch would build a std::string from the null pointer.
    if (!b.replace) {
        fs::remove(file);
    } else if (!*b.find) {
        writeFile(file, b.replace);
    } else {
        std::string text = readFile(file);
        const auto at = text.find(b.find);
        // Content changes over time, and a find text may vanish with them. Stopping here names the
        // stale text; going on would make replace throw for a position past the end.
        ASSERT_NE(at, std::string::npos) << b.file << " no longer holds " << b.find;
        // The length is that of the text found, so the replacement may be longer or shorter.
        writeFile(file, text.replace(at, std::string(b.find).size(), b.replace));
    }
    writeFile(tmp.path() / "play.script", kPlay);
    GameLaunch launch(tmp.path() / "play.script", tmp.path() / "data");
    launch.contentDir = content;
    GameRun run = runGame(launch);
    // A process ended by a signal has no exit status, so a crash and a wrong status are told
    // apart.
    EXPECT_EQ(run.signal, 0) << run.log;
    EXPECT_EQ(run.exitCode, 2) << run.out << run.log;
    // Errors are looked for in the terminal output, while run.log holds standard error.
    const auto error = run.out.find("ERROR scene: ");
    ASSERT_NE(error, std::string::npos) << run.out << run.log;
    // Cuts out the one error line, so a name printed elsewhere in the output can't satisfy the
    // check. Without a line break the count becomes huge, and substr stops at the end of the text.
    const std::string line = run.out.substr(error, run.out.find('\n', error) - error);
    EXPECT_NE(line.find(b.named), std::string::npos) << "the error does not name " << b.named << ": " << line;
    // Sanitizer reports and the message of an uncaught exception go to standard error, so they are
    // sought in the log.
    for (const char* bad : {"runtime error:", "AddressSanitizer", "terminate called"})
        EXPECT_EQ(run.log.find(bad), std::string::npos) << run.log;
}

// The case name becomes the test's suffix, so GoogleTest needs it to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContent, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robust
