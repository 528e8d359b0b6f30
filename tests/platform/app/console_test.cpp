/*
 * Drives the app's text console with short scripts and checks the printed text and the exit
 * status. The fixture writes a small content folder and builds a fresh headless app over it for a
 * script; the start scene's one component then loads the sample scene, so scripts that need its
 * objects first run some frames. Status 0 means the expectations held, 1 that some failed while
 * the script went on, 2 that an error stopped it. Later tests do without the fixture: they compare
 * the manual with the command table, launch the built binary through a shell, and parse command
 * lines directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/services/app_services.h"

namespace th {
namespace {

class Label : public Component {  // stands in for a UI text label
    TH_COMPONENT(Label, Component)
public:
    std::string text;
    int hits = 0;
    // Statics outlive the app that a script runs in, so a test that changed this would have to put
    // it back; Hit() leaves it alone, which is why it still reads 0 after a call.
    static inline int total = 0;
    static inline Ref<Node> held;  // a static slot that names an object, or nothing
    void Hit() { ++hits; }
    void Say(std::string s) { Log::info("said " + s); }
};
// The names given here are what scene files and console commands use, so renaming one breaks the
// scripts and the JSON below. "enabled" is not among them, yet scripts read it on a Label: it
// comes from outside this list.
TH_DEFINE_TYPE(Label) {
    t.field("text", &Label::text).field("hits", &Label::hits);
    t.staticField("total", &Label::total).staticField("held", &Label::held);
    t.method("Hit", &Label::Hit).method("Say", &Label::Say);
}

class NextScene : public Component {  // the start scene's part: on to build scene 1
    TH_COMPONENT(NextScene, Component)
public:
    // The index counts from 0 in the "scenes" list of project.json, so 1 is SampleScene.
    // Reordering that list would send the scripts to another scene.
    void start() override { world().loadScene(1); }
};
TH_DEFINE_TYPE(NextScene) {}

class TestApp : public App {
public:
    using App::App;
    // Gives the console its text for a node, used by text: selectors, expect-text and the text=
    // part of print. A node without a Label yields nullopt and print leaves text= out; a disabled
    // Label still counts, as the active Room's output shows.
    std::optional<std::string> textOf(Node& n) override {
        if (auto* l = n.getComponent<Label>()) return l->text;
        return std::nullopt;
    }
};

struct ConsoleTest : ::testing::Test {
    // The process id keeps test processes running side by side out of one another's files. Tests
    // within one process share the path, so SetUp empties it first.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("th_console_" + std::to_string(::getpid()));
    void SetUp() override {
        registerType<Label>();
        registerEngineTypes();
        registerType<NextScene>();
        Log::setEcho(false);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "content/scenes");
        write("content/project.json",
              R"({ "layers": { "8": "Objects" }, "scenes": ["Start", "SampleScene"] })");
        write("content/scenes/Start.json",
              R"({ "objects": [ { "name": "Home", "components": [ { "type": "NextScene" } ] } ] })");
        // The sample scene sets traps for the selectors. Hidden has the same tag as its two
        // siblings but is inactive, and two root objects are called House, the inactive one first.
        // The roots number from 0, so /#3 is the inactive House and /#4 the active one. Speaker
        // has playOnAwake off, so that its one recorded sound is the one a script asks for.
        write("content/scenes/SampleScene.json", R"({ "objects": [
            { "name": "Canvas", "children": [
                { "name": "Title", "tag": "Banner", "components": [ { "type": "Label", "text": "Tidy Holm" } ] },
                { "name": "Hidden", "active": false, "tag": "Banner", "components": [ { "type": "Label", "text": "Boo" } ] },
                { "name": "Second", "tag": "Banner", "layer": 8, "position": [1.5, -2, 0.25],
                  "components": [ { "type": "Label", "text": "Two" } ] } ] },
            { "name": "Speaker", "components": [ { "type": "AudioSource", "clip": "Sounds/Click", "playOnAwake": false } ] },
            { "name": "Quiet Speaker", "components": [
                { "type": "AudioSource", "enabled": false, "clip": "Sounds/Click", "volume": 0.5 } ] },
            { "name": "House", "active": false, "children": [ { "name": "Room" } ] },
            { "name": "House", "position": [10, 0, 0], "rotation": [0, 90, 0], "children": [
                { "name": "Room", "position": [1, 2, 0], "rotation": [0, 0, 30], "scale": [2, 2, 2],
                  "components": [ { "type": "Label", "enabled": false } ] } ] } ] })");
    }
    // The data folder and the quit request are static state in AppServices that would otherwise
    // carry over into the next test, the folder setting pointing at files just removed.
    void TearDown() override {
        std::filesystem::remove_all(dir);
        AppServices::setDataFolder({});
        AppServices::clearQuitRequest();
    }
    // The folder must exist already, since a file stream does not create one. An existing file is
    // replaced, which is how later tests swap in their own SampleScene.json. The temporary stream
    // closes at the end of the statement, so the text is on disk before an app reads it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }

    // Runs one script in an app of its own and returns its exit status, replacing out with what
    // was printed. Scene state starts afresh with each call, but the data folder is not emptied
    // between calls of the same test, so stored values could pass from one script to the next.
    int run(const std::string& script, std::string& out) {
        // The request is static, so one raised by an earlier script would still stand when this
        // app starts.
        AppServices::clearQuitRequest();
        AppOptions o;
        o.headless = true;
        o.contentDir = dir / "content";
        o.dataDir = dir / "data";
        TestApp app(o);
        std::istringstream in(script);
        std::ostringstream os;
        int status = app.runScript(in, os);
        out = os.str();
        return status;
    }
};

// The number after # has two meanings. In a path it counts children, inactive ones included: Title
// 0, Hidden 1, Second 2. After tag: or type: it counts the matches, where the inactive Hidden is
// passed over, so #1 is Second there too.
TEST_F(ConsoleTest, SelectorsAndPrintFormat) {
    std::string out;
    // The frames let the start scene's component start and the sample scene replace it. The text:
    // selector is quoted because its value contains a space, at which the command would otherwise
    // be split.
    EXPECT_EQ(run("frames 20\n"
                  "print /Canvas/#2\n"
                  "print tag:Banner#1\n"
                  "print \"text:Tidy Holm\"\n"
                  "print type:Label#1\n",
                  out),
              0);
    EXPECT_EQ(
        out,
        "/Canvas/Second name=\"Second\" tag=\"Banner\" layer=8 active=1 shown=1 pos=(1.5, -2, 0.25) rot=(0, "
        "0, 0) "
        "local-pos=(1.5, -2, 0.25) local-rot=(0, 0, 0) scale=(1, 1, 1) text=\"Two\"\n"
        "/Canvas/Second name=\"Second\" tag=\"Banner\" layer=8 active=1 shown=1 pos=(1.5, -2, 0.25) rot=(0, "
        "0, 0) "
        "local-pos=(1.5, -2, 0.25) local-rot=(0, 0, 0) scale=(1, 1, 1) text=\"Two\"\n"
        "/Canvas/Title name=\"Title\" tag=\"Banner\" layer=0 active=1 shown=1 pos=(0, 0, 0) rot=(0, 0, 0) "
        "local-pos=(0, 0, 0) local-rot=(0, 0, 0) scale=(1, 1, 1) text=\"Tidy Holm\"\n"
        "/Canvas/Second name=\"Second\" tag=\"Banner\" layer=8 active=1 shown=1 pos=(1.5, -2, 0.25) rot=(0, "
        "0, 0) "
        "local-pos=(1.5, -2, 0.25) local-rot=(0, 0, 0) scale=(1, 1, 1) text=\"Two\"\n");
}

// A path finds the live object before an inactive one of the same path (a house before its template);
// "#k" still counts children. Poses compare within a tolerance, rotations as rotations.
TEST_F(ConsoleTest, LivePathsPosesAndEnabledFlags) {
    std::string out;
    // Room's world position comes from its parent: local (1, 2, 0) turned by House's 90 degrees
    // about Y is (0, 2, -1), and adding (10, 0, 0) gives (10, 2, -1). A turn of 450 is 90 plus a
    // full circle, so it passes as the same rotation. For hits, which is 0, 0.4 ~0.5 passes
    // because the gap of 0.4 is within 0.5, while 2 ~1 fails.
    EXPECT_EQ(run("frames 20\n"
                  "print /House/Room\n"
                  "print /#3/Room\n"
                  "expect-pos /House/Room 10 2 -1\n"
                  "expect-rot /House/Room 0 450 30\n"
                  "expect-scale /House/Room 2 2 2\n"
                  "expect-field /House/Room Label hits 0.4 ~0.5\n"
                  "field /House/Room Label enabled\n"
                  "field /Canvas/Title Label enabled\n"
                  "expect-enabled /House/Room Label false\n"
                  "expect-pos /House/Room 10 2 -1.5 0.1\n"
                  "expect-rot /House/Room 0 90 0 1\n"
                  "expect-scale /House/Room 2 2 2.1\n"
                  "expect-enabled /Canvas/Title Label false\n"
                  "expect-field /Canvas/Second Label hits 2 ~1\n",
                  out),
              1);
    EXPECT_EQ(
        out,
        "/House/Room name=\"Room\" tag=\"Untagged\" layer=0 active=1 shown=1 pos=(10, 2, -1.0000001) "
        "rot=(0, 90, 30) local-pos=(1, 2, 0) local-rot=(0, 0, 30) scale=(2, 2, 2) text=\"\"\n"
        "/House/Room name=\"Room\" tag=\"Untagged\" layer=0 active=1 shown=0 pos=(0, 0, 0) rot=(0, 0, 0) "
        "local-pos=(0, 0, 0) local-rot=(0, 0, 0) scale=(1, 1, 1)\n"
        "Label.enabled = false\n"
        "Label.enabled = true\n"
        "FAIL line 11: /House/Room pos is (10, 2, -1.0000001), expected (10, 2, -1.5) within 0.1\n"
        "FAIL line 12: /House/Room rot is (0, 90, 30), expected (0, 90, 0) within 1\n"
        "FAIL line 13: /House/Room scale is (2, 2, 2), expected (2, 2, 2.1) within 0.01\n"
        "FAIL line 14: /Canvas/Title Label.enabled is true, expected false\n"
        "FAIL line 15: Label.hits is 0, expected 2 within 1\n");
}

// Every sound started is recorded, heard or muted (its source switched off); `sounds` lists those since
// its last call, and the expectations look at the same stretch.
TEST_F(ConsoleTest, SoundsHeardAndMuted) {
    std::string out;
    EXPECT_EQ(run("frames 20\n"
                  "call /Speaker play\n"
                  "call \"/Quiet Speaker\" play\n"
                  "expect-sound Sounds/Click\n"
                  "expect-sound Sounds/Click /Speaker\n"
                  "expect-sound Sounds/Click \"/Quiet Speaker\"\n"
                  "expect-no-sound Sounds/Click\n"
                  "expect-no-sound Sounds/Pick\n"
                  "sounds\n"
                  "expect-sound Sounds/Click\n"
                  "expect-no-sound Sounds/Click\n"
                  "sounds\n",
                  out),
              1);
    EXPECT_EQ(out,
              "FAIL line 6: no \"Sounds/Click\" heard from /Quiet Speaker (1 muted)\n"
              "FAIL line 7: \"Sounds/Click\" heard from /Speaker\n"
              "sound: /Speaker clip=\"Sounds/Click\" volume=1 loop=0 muted=0\n"
              "sound: /Quiet Speaker clip=\"Sounds/Click\" volume=0.5 loop=0 muted=1\n"
              "FAIL line 10: no \"Sounds/Click\" heard\n");
}

TEST_F(ConsoleTest, FieldsCallsStoreAndLog) {
    std::string out;
    // A dash in place of an object reads a static field. Text passes through two layers of
    // escapes, C++ and then the console's own: the script itself holds "a/b \"c\"", which is
    // stored as a/b "c".
    EXPECT_EQ(run("frames 20\n"
                  "call /Canvas/Title Hit\n"
                  "call /Canvas/Title Say \"hello there\"\n"
                  "field /Canvas/Title Label hits\n"
                  "field /Canvas/Title Label text\n"
                  "field - Label total\n"
                  "field - Label held\n"
                  "store-set \"Email Body0\" string \"a/b \\\"c\\\"\"\n"
                  "store-set Amount int -5\n"
                  "store-set Lines string \"one\\ntwo\\tthree\"\n"
                  "expect-store Lines string \"one\\ntwo\\tthree\"\n"
                  "store \"Email Body0\"\n"
                  "store Nope\n"
                  "store-dump\n"
                  "log\n"
                  "log\n",
                  out),
              0);
    // Output uses the same escapes as input, so a value holding a line break still takes one line.
    // The dump comes out in key order, Amount before Email Body0, though Amount was stored second.
    // A missing key is reported without failing the script, and the second log command adds
    // nothing because the first one already gave the line.
    EXPECT_EQ(out,
              "Label.hits = 1\n"
              "Label.text = \"Tidy Holm\"\n"
              "Label.total = 0\n"
              "Label.held = null\n"
              "Email Body0 = string \"a/b \\\"c\\\"\"\n"
              "Nope = missing\n"
              "Amount = int -5\n"
              "Email Body0 = string \"a/b \\\"c\\\"\"\n"
              "Lines = string \"one\\ntwo\\tthree\"\n"
              "log: said hello there\n");
}

TEST_F(ConsoleTest, ExpectationsFailWithTheirLineAndExitOne) {
    std::string out;
    EXPECT_EQ(run("frames 20\n"
                  "expect /Canvas/Title shown\n"
                  "expect /Canvas/Hidden hidden\n"
                  "expect /Canvas/Hidden shown\n"
                  "expect-text /Canvas/Title \"Tidy Holm\"\n"
                  "expect-text /Canvas/Title \"Nope\"\n"
                  "expect-field /Canvas/Title Label text \"Tidy Holm\"\n"
                  "expect-field /Canvas/Title Label hits 3\n"
                  "expect-store Amount missing\n"
                  "expect-log \"never written\"\n",
                  out),
              1);
    EXPECT_EQ(out,
              "FAIL line 4: /Canvas/Hidden is hidden, expected shown\n"
              "FAIL line 6: /Canvas/Title reads \"Tidy Holm\", expected \"Nope\"\n"
              "FAIL line 8: Label.hits is 0, expected 3\n"
              "FAIL line 10: no log line contains \"never written\"\n");
}

TEST_F(ConsoleTest, ScriptErrorsStopWithTheirLineAndExitTwo) {
    // Blank lines and comments count towards the line number, as the third case shows. Two numbers
    // probe overflow: 18446744073709551616 is 2^64 and would wrap to child 0, and 4294967301 is
    // 2^32 + 5 and would shrink to 5 frames in 32 bits. The case with Fly has a valid print after
    // the bad call, whose absence from the output shows that the script stopped.
    const std::pair<const char*, const char*> cases[] = {
        {"bogus 1\n", "ERROR line 1: unknown command bogus\n"},
        {"frames\n", "ERROR line 1: usage: frames N\n"},
        {"\n# a comment\nprint /Nowhere\n", "ERROR line 3: no object matches /Nowhere\n"},
        {"print \"/Canvas\n", "ERROR line 1: unclosed quote\n"},
        {"frames 20\ncall /Canvas/Title Fly\nprint /Canvas\n",
         "ERROR line 2: /Canvas/Title has no method Fly\n"},
        {"key tap NoSuchKey\n", "ERROR line 1: unknown key NoSuchKey\n"},
        {"walk-to 1\n", "ERROR line 1: usage: walk-to X Z [SECONDS]\n"},
        {"walk-to 1 2\n", "ERROR line 1: walk-to: no object tagged Player\n"},
        {"store-dump all\n", "ERROR line 1: usage: store-dump\n"},
        {"expect-pos /Canvas 1 2\n", "ERROR line 1: usage: expect-pos SEL X Y Z [TOL]\n"},
        {"expect-rot /Canvas 1 2 z\n", "ERROR line 1: expected X Y Z and an optional tolerance\n"},
        {"frames 20\nexpect-field /Canvas/Title Label text \"Tidy Holm\" ~1\n",
         "ERROR line 2: Label.text is not a number or a vector: \"Tidy Holm\"\n"},
        {"frames 20\nexpect-field /Canvas/Title Label hits 1 0.5\n",
         "ERROR line 2: expect-field takes a tolerance as ~TOL, e.g. ~0.01\n"},
        {"frames 20\nexpect-field /Canvas/Title Label hits \"(1, 2)\" ~1\n",
         "ERROR line 2: expected value (1, 2) does not read as 1 number(s)\n"},
        {"frames 20\nexpect-enabled /Canvas/Title Label yes\n",
         "ERROR line 2: expect-enabled takes true or false\n"},
        {"frames 20\nfield - Label enabled\n", "ERROR line 2: Label.enabled is not static: give an object\n"},
        {"print /#18446744073709551616\n", "ERROR line 1: no object matches /#18446744073709551616\n"},
        // Runs too long to be meant, asked by a typo, stop at once; a byte-order mark is no command.
        {"wait 1e30\n", "ERROR line 1: wait takes at most 3600 seconds\n"},
        {"frames 4294967301\n", "ERROR line 1: frames takes at most 1000000\n"},
        {"drag 1 1 2 2 1e30\n", "ERROR line 1: drag takes at most 3600 seconds\n"},
        {"walk-to 1 2 5000\n", "ERROR line 1: walk-to takes at most 3600 seconds\n"},
        {"\xEF\xBB\xBF"
         "frames 1\nbogus\n",
         "ERROR line 2: unknown command bogus\n"},
    };
    // Comparing the whole output, not a part of it, also proves that nothing else was printed
    // before or after the error. The script is added to the message to tell which case failed.
    for (auto& [script, expected] : cases) {
        std::string out;
        EXPECT_EQ(run(script, out), 2) << script;
        EXPECT_EQ(out, expected) << script;
    }
}

// A press is a finger at the object's centre: covered there by another control, or scrolled out of
// its list, it is an error naming what is in the way, not a tap on whatever is there.
TEST_F(ConsoleTest, PressesReachOnlyWhatAFingerWould) {
    // Open lies 20 units from Sheet on both axes, well inside its 300 by 300, while Free is 420
    // away in x and stays clear. In the list, Rows is 600 high in a view of 100. With centred
    // rectangles and the list at its top, Rows sits 300 - 50 = 250 lower, which brings Near from
    // 250 to 0, in view, and takes Far from -250 to -500, far outside.
    write("content/scenes/SampleScene.json", R"({ "objects": [
        { "name": "UI", "components": [ { "type": "Canvas" } ], "children": [
            { "name": "Open", "position": [200, 200, 0],
              "components": [ { "type": "UiRect", "size": [100, 50] }, { "type": "UiImage" } ],
              "children": [ { "name": "Label", "components": [ { "type": "UiRect", "size": [80, 30] },
                                                                { "type": "Text", "text": "Open" } ] } ] },
            { "name": "Free", "position": [600, 200, 0],
              "components": [ { "type": "UiRect", "size": [100, 50] }, { "type": "UiImage" } ] },
            { "name": "Sheet", "position": [180, 180, 0],
              "components": [ { "type": "UiRect", "size": [300, 300] }, { "type": "UiImage" } ] },
            { "name": "List", "position": [1000, 400, 0],
              "components": [ { "type": "UiRect", "size": [200, 100] },
                              { "type": "ScrollView", "content": "#rows", "viewport": "#view" } ],
              "children": [ { "name": "View", "id": "view", "components": [ { "type": "UiRect", "size": [200, 100] } ],
                  "children": [ { "name": "Rows", "id": "rows", "components": [ { "type": "UiRect", "size": [200, 600] } ],
                      "children": [
                          { "name": "Near", "position": [0, 250, 0],
                            "components": [ { "type": "UiRect", "size": [180, 40] }, { "type": "UiImage" } ] },
                          { "name": "Far", "position": [0, -250, 0],
                            "components": [ { "type": "UiRect", "size": [180, 40] }, { "type": "UiImage" } ] } ] } ] } ] } ] } ] })");
    const std::pair<const char*, const char*> cases[] = {
        {"frames 20\npress /UI/Free\n", ""},
        {"frames 20\npress /UI/Open\n", "ERROR line 2: /UI/Open is covered at its centre by /UI/Sheet\n"},
        {"frames 20\npress /UI/Open/Label\n",
         "ERROR line 2: /UI/Open/Label is covered at its centre by /UI/Sheet\n"},
        {"frames 20\npress /UI/List/View/Rows/Near\n", ""},
        {"frames 20\npress /UI/List/View/Rows/Far\n",
         "ERROR line 2: /UI/List/View/Rows/Far is clipped out of its scroll view /UI/List/View\n"},
    };
    for (auto& [script, expected] : cases) {
        std::string out;
        // The comparison rests on the printed text alone; the status that run returns is not
        // looked at here.
        run(script, out);
        EXPECT_EQ(out, expected) << script;
    }
}

TEST_F(ConsoleTest, ABadSceneIsAnError) {
    // Replaces the scene that the start scene goes on to, so the failure comes up while frames are
    // running, not when the app is built. It must still end the script with status 2.
    write("content/scenes/SampleScene.json",
          R"({ "objects": [ { "name": "X", "components": [ { "type": "Nope" } ] } ] })");
    std::string out;
    EXPECT_EQ(run("frames 30\n", out), 2);
    // Two substring checks pin the prefix and the part naming file, object and type, and leave
    // open what stands between them.
    EXPECT_NE(out.find("ERROR scene: "), std::string::npos);
    EXPECT_NE(out.find("SampleScene.json: /X: unknown component type \"Nope\""), std::string::npos) << out;
}

// docs/automation.md is the console's manual: its command table lists exactly the commands the console
// knows, each row starting with the command's name in backquotes.
TEST(ConsoleCommands, TheManualListsExactlyTheCommandTable) {
    std::ifstream in(TH_AUTOMATION_DOC);
    ASSERT_TRUE(in) << TH_AUTOMATION_DOC;
    std::set<std::string> documented, known;
    std::string line;
    bool inCommands = false;
    while (std::getline(in, line)) {
        // A heading of the second level opens or closes the section. Deeper ones begin with "###",
        // which does not match "## ", so subheadings inside the section do not end it.
        if (line.rfind("## ", 0) == 0) inCommands = line == "## Commands";
        if (!inCommands || line.rfind("| `", 0) != 0) continue;
        // The name starts at index 3, after the bar, the space and the backquote, and ends at the
        // first space or closing backquote. For a row starting "| `frames N`" the end is 9, and
        // the 6 characters from 3 give "frames".
        std::size_t end = line.find_first_of(" `", 3);
        documented.insert(line.substr(3, end - 3));
    }
    // A set would silently swallow a command listed twice, so the result of each insert is checked
    // before the sets are compared.
    for (const auto& c : Console::commands()) EXPECT_TRUE(known.insert(c.name).second) << "twice: " << c.name;
    EXPECT_EQ(documented, known);
}

// The real binary: the same script, seed and data folder give the same output byte for byte, and the
// store survives a quit while a crash loses only what was not committed.
std::string runBinary(const std::string& args, int& status, bool withErrors = false) {
    // The arguments reach the shell as they are, so callers must quote what needs it, as is done
    // for the folder with a space. Error output is dropped unless asked for, to keep log text out
    // of comparisons of the exact output.
    std::string cmd =
        std::string(TH_TIDYHOLM_BIN) + " --headless " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    // Reading goes on until the pipe is at its end, before pclose, so the child is not cut off
    // while it still writes. The buffer has no terminating zero, hence the append by length.
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int rc = pclose(p);
    // A killed process gives 128 plus the signal number, so SIGKILL, 9, becomes 137. The shell
    // that popen starts may stay as the parent and return that number itself, or be replaced by
    // the program and die of the signal; both ways end in the same value.
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : (WIFSIGNALED(rc) ? 128 + WTERMSIG(rc) : -1);
    return out;
}

// Bad options and files are refused with a clear error and exit 2 before the game starts.
TEST(ConsoleBinary, BadOptionsAreRefused) {
    auto dir = std::filesystem::temp_directory_path() / ("th_console_opts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "a folder");
    std::ofstream(dir / "file") << "frames 1\n";
    const std::string d = dir.string();
    // The messages are matched as substrings, some cut short before the variable part. Values such
    // as 0.5s and 1280x720junk begin well, so they test that the whole value is read. /proc
    // refuses new entries: a folder cannot be made there, and /proc/self is a folder that exists
    // but takes no files.
    const std::pair<std::string, std::string> cases[] = {
        {"--frames abc", "--frames needs a count from 0 to 10000000, not \"abc\""},
        {"--frames -5", "--frames needs a count from 0 to 10000000, not \"-5\""},
        {"--frames 4294967301", "--frames needs a count from 0 to 10000000"},
        {"--seed -1", "--seed needs a number from 0 to 18446744073709551615, not \"-1\""},
        {"--seed 18446744073709551616", "--seed needs a number"},
        {"--dt 1e-300", "--dt needs seconds from 0.0001 to 1, not \"1e-300\""},
        {"--dt 0.5s", "--dt needs seconds"},
        {"--size 1280x720junk", "--size needs WxH"},
        {"--data-dir " + d + "/file", "--data-dir " + d + "/file is not a folder"},
        {"--data-dir /proc/tidyholm", "--data-dir /proc/tidyholm cannot be made: "},
        {"--data-dir /proc/self", "--data-dir /proc/self cannot hold a save: "},
        {"--script " + d + "/\"a folder\"", "--script needs a file, not a folder"},
    };
    for (const auto& [args, message] : cases) {
        int status;
        std::string out = runBinary(args, status, true);
        EXPECT_EQ(status, 2) << args;
        EXPECT_NE(out.find("tidyholm: " + message), std::string::npos) << args << "\n" << out;
    }
    std::filesystem::remove_all(dir);
}

TEST(ConsoleBinary, DeterministicAndDurable) {
    auto dir = std::filesystem::temp_directory_path() / ("th_console_bin_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.txt")
        << "frames 30\nstore-set Amount int 7\nstore Amount\nfield - GlobalValues isGameRestart\n";
    std::ofstream(dir / "b.txt") << "store Amount\nstore-set Late int 1\nframes 1\ncrash\n";
    std::ofstream(dir / "c.txt") << "store Amount\nstore Late\n";
    int s1, s2, s3, s4;
    // The two runs get separate data folders, so that the second cannot see what the first stored.
    // The order of the later runs matters too: b.txt and c.txt read what a.txt left in d1.
    std::string a1 = runBinary(
        "--seed 5 --data-dir " + (dir / "d1").string() + " --script " + (dir / "a.txt").string(), s1);
    std::string a2 = runBinary(
        "--seed 5 --data-dir " + (dir / "d2").string() + " --script " + (dir / "a.txt").string(), s2);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(a1, "Amount = int 7\nGlobalValues.isGameRestart = false\n");
    std::string b =
        runBinary("--data-dir " + (dir / "d1").string() + " --script " + (dir / "b.txt").string(), s3);
    // The line arrives although the process is then killed, so output must have left the program
    // before the crash command takes effect.
    EXPECT_EQ(b, "Amount = int 7\n");
    EXPECT_EQ(s3, 128 + SIGKILL);
    std::string c =
        runBinary("--data-dir " + (dir / "d1").string() + " --script " + (dir / "c.txt").string(), s4);
    EXPECT_EQ(c, "Amount = int 7\nLate = missing\n");  // "Late" was never committed
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace th

namespace th {
namespace {

// A window seeds the random generator afresh on every launch; a headless run replays with 1; a given
// --seed holds in both.
TEST(AppOptionsSeed, WindowFromEntropyHeadlessOneGivenAlways) {
    // The pointers in argv refer to the strings in args, so the program name has to be inserted
    // before they are taken; a later insert could move the strings. If parsing fails, the default
    // options are returned so that the test can go on and report the rest.
    auto parse = [](std::vector<std::string> args) {
        args.insert(args.begin(), "tidyholm");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        std::string error;
        auto o = AppOptions::parse(int(argv.size()), argv.data(), error);
        EXPECT_TRUE(o) << error;
        return o.value_or(AppOptions{});
    };
    EXPECT_EQ(parse({"--headless"}).randomSeed(), 1u);
    EXPECT_EQ(parse({"--headless", "--seed", "218"}).randomSeed(), 218u);
    EXPECT_EQ(parse({"--seed", "218"}).randomSeed(), 218u);
    // Equal seeds would collapse into one entry, so a size of 4 means that the four launches
    // differ.
    std::set<std::uint64_t> launches;
    for (int i = 0; i < 4; ++i) launches.insert(parse({}).randomSeed());
    EXPECT_EQ(launches.size(), 4u) << "every launch in a window draws its own seed";
}

}  // namespace
}  // namespace th

namespace th {
namespace {

// --safe-area takes four non-negative pixel counts, left, top, right, bottom; anything else is refused.
TEST(AppOptionsSafeArea, FourPixelCountsOrAClearError) {
    auto parse = [](std::string value, std::string& error) {
        std::vector<std::string> args{"tidyholm", "--headless", "--safe-area", value};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return AppOptions::parse(int(argv.size()), argv.data(), error);
    };
    std::string error;
    auto o = parse("110,0,90.5,48", error);
    ASSERT_TRUE(o && o->safeArea) << error;
    // The order is left, top, right, bottom. Exact comparison works because 90.5 has an exact
    // float form.
    EXPECT_EQ(*o->safeArea, (Insets{110, 0, 90.5f, 48}));
    for (const char* bad : {"110,0,90", "1,2,3,4,5", "-1,0,0,0", "a,b,c,d", "1,2,3,4x", ""}) {
        // Cleared so that the message from the previous bad value cannot satisfy the search for
        // this one.
        error.clear();
        EXPECT_FALSE(parse(bad, error)) << bad;
        EXPECT_NE(error.find("--safe-area"), std::string::npos) << bad << ": " << error;
    }
}

}  // namespace
}  // namespace th
