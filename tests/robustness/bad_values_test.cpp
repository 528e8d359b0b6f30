// Stored values the game never writes itself: each case writes them as the game would, then plays
// into the own house, opens the email list and the settings, and quits. The game must not crash or
// trip a sanitizer, and where it mends something it says so in the log.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/game_process.h"

namespace robust {
namespace {

// One set of stored values. The writes go at the head of the play script, so they are in the store
// before Play is pressed.
struct BadValues {
    const char* name;
    std::string writes;  // store-set lines
    const char* logged;  // a log line that names the repair, or "" when none is due
};

// The key is quoted because many keys contain spaces: setInt("Email Sprite Index0", 2) writes the
// line store-set "Email Sprite Index0" int 2.
std::string setInt(const std::string& key, long long v) {
    return "store-set \"" + key + "\" int " + std::to_string(v) + "\n";
}
std::string setString(const std::string& key, const std::string& v) {
    std::string quoted;
    // A quote or backslash gets a backslash in front, so it can't end the quoted value early.
    // Other bytes pass unchanged, including the 0xff of one case, which is not valid UTF-8.
    for (char c : v) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return "store-set \"" + key + "\" string \"" + quoted + "\"\n";
}

// The nine list keys of the own house.
std::string lists(const std::string& rooms, const std::string& counts, const std::string& done) {
    // The trash, dirt and plaster lists all receive the same three strings, under job -1, so one
    // call puts the same damage into each category.
    std::string s;
    for (const char* c : {"t", "d", "p"})
        s += setString(std::string("My House") + c + "_parents-1", rooms) +
             setString(std::string("My House") + c + "_tasks-1", counts) +
             setString(std::string("My House") + c + "_TD-1", done);
    return s;
}
// The same keys as lists(), but holding the integer 12 where the loader expects text, to exercise
// a read under the wrong type.
std::string listsAsInts() {
    std::string s;
    for (const char* c : {"t", "d", "p"})
        for (const char* l : {"_parents-1", "_tasks-1", "_TD-1"})
            s += setInt(std::string("My House") + c + l, 12);
    return s;
}

// Numbers run from 0 without a gap, because loading stops at the first missing email. Sprite
// indexes cycle through 0 to 6 and house indexes through 0 to 3, and each body has the usual three
// parts.
std::string manyEmails(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += setInt("Email Sprite Index" + std::to_string(i), i % 7) +
             setInt("Email House Index" + std::to_string(i), i % 4) +
             setString("Email Body" + std::to_string(i), "Sender " + std::to_string(i) + "/Subject/Body");
    return s;
}

// Every task object's own key of the house, given one value.
std::string taskKeys(const std::string& line) {
    // line is the type and value part of a store-set command, such as "int -7". A key is the
    // object, its room, the house node, the house name and the job, so "My House" appears twice in
    // a row.
    std::string s;
    for (const char* k :
         {"Bottle BagKitchenMy HouseMy House-1", "Kitchen ScrapsKitchenMy HouseMy House-1",
          "Spilled JuiceKitchenMy HouseMy House-1", "Cracked PlasterKitchenMy HouseMy House-1",
          "isPlastedCracked PlasterKitchenMy HouseMy House-1"})
        s += "store-set \"" + std::string(k) + "\" " + line + "\n";
    return s;
}

// The minimum is written as a negated literal, and 2147483648 does not fit an int, hence the LL
// suffix.
const long long kMax = 2147483647, kMin = -2147483648LL;

// Most cases expect no particular log line, because the odd value may simply be ignored or read as
// a default. A non-empty third field ties the case to the wording of a log message, so the two
// have to change together.
std::vector<BadValues> cases() {
    // UnbalancedLists has three rooms, one count and four done values, so they are cut to 1.
    // HugeCounts holds two done values of 2147483647, whose sum is past the int range.
    // PromotionOrderOutOfRange combines values outside the range, 999 and -1, with a repeated 0.
    return {
        {"UnbalancedLists", lists("Kitchen/Hall/Study/", "2/", "0/0/0/0/"), "items cut to 1"},
        {"CountsThatAreNotNumbers", lists("Kitchen/", "x\xff/", "99999999999/"),
         "not whole numbers read as 0"},
        {"EmptyLists", lists("", "", ""), ""},
        {"ListsOfSlashesOnly", lists("////", "//", "/"), ""},
        {"ListsStoredAsInts", listsAsInts(), ""},
        {"HugeCounts", lists("Kitchen/Bedroom/", "2147483647/-2147483648/", "2147483647/2147483647/"), ""},
        {"CountersHugeAndNegative",
         setInt("TotalTasksMy House-1", kMax) + setInt("TotalTaskDoneMy House-1", kMin) +
             setInt("emailMy House-1", 7),
         ""},
        {"CountersZero", setInt("TotalTasksMy House-1", 0) + setInt("TotalTaskDoneMy House-1", 0), ""},
        {"CountersAsStrings",
         setString("TotalTasksMy House-1", "lots") + setString("TotalTaskDoneMy House-1", "") +
             setString("emailMy House-1", "yes"),
         ""},
        {"TaskKeysOutOfRange", taskKeys("int -7"), ""},
        {"TaskKeysAsStrings", taskKeys("string \"gone\""), ""},
        {"CoinsAtTheLimits", setInt("Amount", kMax), ""},
        {"CoinsNegative", setInt("Amount", kMin), ""},
        {"CoinsAsString", setString("Amount", "100 coins"), ""},
        {"SettingsOutOfRange",
         setInt("isMusicOn", 1) + setInt("Sound", 7) + setInt("Music", -1) + setInt("ActionIndicator", kMin) +
             setInt("Tutorial", 2),
         ""},
        {"SettingsAsStrings",
         setInt("isMusicOn", 1) + setString("Sound", "on") + setString("Music", "") +
             setString("ActionIndicator", "1"),
         ""},
        // Rated keeps the rating prompt away, so the play path is the same whatever the count gives.
        {"PlayCountAtTheLimit", setInt("isRated", kMax) + setInt("Rated", 1), ""},
        {"PlayCountNegative", setInt("isRated", kMin) + setString("Rated", "no"), ""},
        {"PromotionOrderOutOfRange",
         setInt("LatestAds1", 1) + setInt("AdsIndex0", 999) + setInt("AdsIndex1", -1) +
             setInt("AdsIndex2", 0) + setInt("AdsIndex3", 0),
         "promotion order was not a permutation"},
        {"PromotionOrderAsStrings", setInt("LatestAds1", 1) + setString("AdsIndex0", "first"), ""},
        {"EmailWithNoSlash",
         setInt("Email Sprite Index0", 0) + setInt("Email House Index0", 1) +
             setString("Email Body0", "garbage"),
         ""},
        {"EmailEmptyAndIndexesOutOfRange",
         setInt("Email Sprite Index0", 9999) + setInt("Email House Index0", 9999) +
             setString("Email Body0", "") + setInt("Email Sprite Index1", -1) +
             setInt("Email House Index1", kMin) + setInt("Email Body1", 5) + setInt("email_Generate", 1),
         ""},
        {"EmailWithManySlashes",
         setInt("Email Sprite Index0", 2) + setInt("Email House Index0", 2) +
             setString("Email Body0", "a/b/c/d/e//") + setString("Email Sprite Index1", "one"),
         ""},
        {"EmailsWithAGap",
         manyEmails(2) + setInt("Email Sprite Index5", 1) + setString("Email Body5", "x/y/z"), ""},
        {"TenThousandEmails", manyEmails(10000), ""},
    };
}

// Into the house with the tutorial skipped, the email list opened and closed, the settings opened.
const char* kPlay = R"(wait 0.5
press "/Canvas/Main Menu/Buttons/Play"
wait 2.5
expect "/Canvas/Joystick Panel" shown
press "/Canvas/Top Panel/Tab Button"
wait 0.5
press "/Canvas/Tab Screen/Email Button"
wait 0.5
expect /Canvas/Emails shown
press /Canvas/Emails/Back
wait 0.5
key tap Escape
wait 0.5
key tap Escape
wait 0.3
press /Canvas/Pause/Settings
wait 0.5
expect /Canvas/Settings shown
key tap Escape
key tap Escape
frames 30
quit
)";

// Writes nothing to the store: the second launch has to start from what the first one left in the
// data folder.
const char* kPlayAgain = R"(wait 0.5
press "/Canvas/Main Menu/Buttons/Play"
wait 2.5
expect "/Canvas/Joystick Panel" shown
quit
)";

// Keeps failure output to the case name; the writes of the largest case run to 30000 lines.
void PrintTo(const BadValues& c, std::ostream* os) { *os << c.name; }

class BadStoredValues : public ::testing::TestWithParam<BadValues> {};

TEST_P(BadStoredValues, GameStartsAndPlays) {
    const BadValues& c = GetParam();
    TempDir tmp("th-bad-values");
    std::string writes = c.writes;
    // Skips the tutorial unless the case sets that key itself, as SettingsOutOfRange does with 2.
    // The search includes the quotes because setInt puts them around the key.
    if (writes.find("\"Tutorial\"") == std::string::npos) writes = "store-set Tutorial int 1\n" + writes;
    // Values and play share one script, so the game meets the odd values in the same process that
    // stored them.
    writeFile(tmp.path() / "case.script", writes + kPlay);
    GameRun run = runGame({tmp.path() / "case.script", tmp.path() / "data"});
    // A crash shows up as a signal, a script or game failure as a status other than 0.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Sanitizers can report a problem and still let the program go on, so the log is searched even
    // after a normal exit. Leaks are reported at the end, which the script reaches by quitting.
    for (const char* bad : {"runtime error:", "AddressSanitizer", "LeakSanitizer"})
        EXPECT_EQ(run.log.find(bad), std::string::npos) << run.log;
    // An empty text would be found in any log, so such a case makes no claim about repairs.
    if (*c.logged) {
        EXPECT_NE(run.log.find(c.logged), std::string::npos) << "no log line with \"" << c.logged << "\":\n"
                                                             << run.log;
    }

    // The mended or ignored values do not stop the next launch either (whose play offers the rating).
    writeFile(tmp.path() / "again.script", kPlayAgain);
    // The same data folder as before, with a fresh process, so anything the first run saved is
    // loaded again.
    GameRun again = runGame({tmp.path() / "again.script", tmp.path() / "data"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.log;
}

// ValuesIn copies the vector, so the temporary returned by cases() need not outlive this
// statement.
INSTANTIATE_TEST_SUITE_P(Cases, BadStoredValues, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robust
