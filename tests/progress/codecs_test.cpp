/*
 * Pins down the text encodings of saved progress: decimals, slash-separated room and count lists,
 * the three parallel lists of a category, and emails. Tables pair a text with its decoded value,
 * and round trips show that encoded data comes back unchanged. Decoding lists never refuses the
 * text: a bad count becomes zero, unequal lists are cut, and both are reported to the caller.
 * Lists drop empty pieces, but emails keep them, because there the position says which part a
 * piece is.
 */
#include "progress/codecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace progress {
namespace {

using Rooms = std::vector<std::string>;
using Counts = std::vector<std::int32_t>;

// The whole text must be an optional minus and ASCII digits within 32 bits. Anything else gives no
// value, which is distinct from a parsed zero.
TEST(ProgressCodecs, DecimalPieces) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> value;
    };
    // The smallest value is spelled as a subtraction because 2147483648 alone does not fit an int.
    // The row with an embedded zero byte passes its length, as the string would otherwise end
    // before that byte.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"007", 7},
        {"-1", -1},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {std::string(5000, '9'), std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+3", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit three
        {std::string("1\0", 2), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// The last slash may be missing, and only truly empty pieces vanish: a single space is still a
// room. Splitting at the slash byte cannot break a UTF-8 name, since no multi-byte character
// contains it.
TEST(ProgressCodecs, RoomListsSplitAtEverySlashAndDropEmptyPieces) {
    struct Case {
        std::string text;
        Rooms rooms;
    };
    const Case cases[] = {
        {"", {}},
        {"Kitchen/", {"Kitchen"}},
        {"Kitchen", {"Kitchen"}},
        {"Kitchen/Living Room/", {"Kitchen", "Living Room"}},
        {"a//b/", {"a", "b"}},
        {"/a", {"a"}},
        {"///", {}},
        {" /", {" "}},
        {"Küche/Salle de séjour/居間/", {"Küche", "Salle de séjour", "居間"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeRooms(c.text), c.rooms) << '"' << c.text << '"';
}

// A bad piece keeps its place as zero, so the counts after it still line up with their rooms:
// "x/3/" gives 0 and 3, not 3 alone. An empty piece is dropped as in room lists and does not count
// as a repair.
TEST(ProgressCodecs, CountListsReadBadPiecesAsZeroAndReportIt) {
    struct Case {
        std::string text;
        Counts counts;
        bool repaired;
    };
    const Case cases[] = {
        {"", {}, false},
        {"2/", {2}, false},
        {"2/1/10/", {2, 1, 10}, false},
        {"2//1", {2, 1}, false},
        {"2147483647/-2147483648/", {2147483647, -2147483647 - 1}, false},
        {"x/3/", {0, 3}, true},
        {"12abc/", {0}, true},
        {"2147483648/1/", {0, 1}, true},
        {"+/", {0}, true},
        {" 3/", {0}, true},
        {"4/Küche/", {4, 0}, true},
    };
    for (const auto& c : cases) {
        // Reset for every row, so a report from the row before cannot leak into this one.
        bool repaired = false;
        EXPECT_EQ(decodeCounts(c.text, &repaired), c.counts) << '"' << c.text << '"';
        EXPECT_EQ(repaired, c.repaired) << '"' << c.text << '"';
    }
    EXPECT_EQ(decodeCounts("x/"), Counts{0});  // the report is optional
}

TEST(ProgressCodecs, TheGamesOwnListsRoundTripExactly) {
    // Each list is matched by index with the text below it. Every room is closed by a slash, also
    // the last, and an empty list becomes an empty text.
    const Rooms roomLists[] = {{}, {"Kitchen"}, {"Kitchen", "Living Room", "Küche", "居間", " spaced "}};
    const char* roomTexts[] = {"", "Kitchen/", "Kitchen/Living Room/Küche/居間/ spaced /"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(encodeRooms(roomLists[i]), roomTexts[i]);
        EXPECT_EQ(decodeRooms(encodeRooms(roomLists[i])), roomLists[i]);
    }

    const Counts countLists[] = {{}, {1}, {2, 0, 10, 2147483647}};
    const char* countTexts[] = {"", "1/", "2/0/10/2147483647/"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(encodeCounts(countLists[i]), countTexts[i]);
        bool repaired = false;
        EXPECT_EQ(decodeCounts(encodeCounts(countLists[i]), &repaired), countLists[i]);
        EXPECT_FALSE(repaired);
    }
}

TEST(ProgressCodecs, CategoryListsOfUnequalLengthAreCutToTheShortest) {
    // The same object serves every call below, so each decode has to replace what the previous one
    // reported. The last case depends on it: it expects no repair after several that had one.
    CategoryRepair repair;
    CategoryLists lists = decodeCategory("Kitchen/Hall/Attic/", "2/1/", "0/1/5/", &repair);
    // Three rooms, two counts and three done values leave two entries each. Attic goes, and so
    // does the 5 that belonged to it.
    EXPECT_EQ(lists, (CategoryLists{{"Kitchen", "Hall"}, {2, 1}, {0, 1}}));
    EXPECT_TRUE(repair.cutToShortest);
    EXPECT_FALSE(repair.badCounts);
    // These are the lengths before the cut, and describeRepair prints them as 3/2/3 beside the key
    // it is given.
    EXPECT_EQ(repair.roomsRead, 3u);
    EXPECT_EQ(repair.countsRead, 2u);
    EXPECT_EQ(repair.doneRead, 3u);
    const std::string line = describeRepair(repair, "House 1t_parents-1");
    EXPECT_NE(line.find("House 1t_parents-1"), std::string::npos) << line;
    EXPECT_NE(line.find("3/2/3"), std::string::npos) << line;

    // Rooms stored without counts leave nothing usable.
    lists = decodeCategory("Kitchen/", "", "", &repair);
    EXPECT_EQ(lists, CategoryLists{});
    EXPECT_TRUE(repair.cutToShortest);

    // A bad piece in the done list alone is still reported, and lengths stay aligned.
    lists = decodeCategory("Kitchen/", "2/", "two/", &repair);
    // "two" is read as zero, so all three lists still have one entry and nothing is cut.
    EXPECT_EQ(lists, (CategoryLists{{"Kitchen"}, {2}, {0}}));
    EXPECT_TRUE(repair.badCounts);
    EXPECT_FALSE(repair.cutToShortest);
    EXPECT_FALSE(describeRepair(repair, "k").empty());

    lists = decodeCategory("Kitchen/Hall/", "2/1/", "2/0/", &repair);
    EXPECT_EQ(lists, (CategoryLists{{"Kitchen", "Hall"}, {2, 1}, {2, 0}}));
    EXPECT_FALSE(repair.any());
    // An empty line means there is nothing to report.
    EXPECT_EQ(describeRepair(repair, "k"), "");
}

// The first three pieces are sender, subject and body. Missing ones are left empty and any beyond
// the third are dropped, while line breaks pass through untouched.
TEST(ProgressCodecs, EmailPiecesArePositional) {
    struct Case {
        std::string text;
        EmailText email;
    };
    const Case cases[] = {
        {"", {"", "", ""}},
        {"Anna", {"Anna", "", ""}},
        {"Anna/Help", {"Anna", "Help", ""}},
        {"Anna/Help/", {"Anna", "Help", ""}},
        {"Anna/Help/Please come.", {"Anna", "Help", "Please come."}},
        {"Anna//Please come.", {"Anna", "", "Please come."}},
        {"//", {"", "", ""}},
        {"/Help/Body", {"", "Help", "Body"}},
        {"Anna/Help/Body/extra/more", {"Anna", "Help", "Body"}},
        {"Åsa/Nytt jobb/Hej!\nKom snart.", {"Åsa", "Nytt jobb", "Hej!\nKom snart."}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEmail(c.text), c.email) << '"' << c.text << '"';
}

TEST(ProgressCodecs, EmailsRoundTripUnlessAPartHoldsASlash) {
    // Starts out true so that the check shows the encoder clearing it.
    bool lossy = true;
    const EmailText e{"Mr. Brown", "Garage", "Two lines\nof text"};
    EXPECT_EQ(encodeEmail(e, &lossy), "Mr. Brown/Garage/Two lines\nof text");
    EXPECT_FALSE(lossy);
    EXPECT_EQ(decodeEmail(encodeEmail(e)), e);
    EXPECT_EQ(decodeEmail(encodeEmail(EmailText{})), EmailText{});

    // The slash in the body acts as one more separator: "10 o'clock" becomes a fourth piece and is
    // lost on decoding. The encoder still returns a text and only raises the flag.
    const EmailText slashed{"Anna", "Help", "Come at 9/10 o'clock"};
    const std::string text = encodeEmail(slashed, &lossy);
    EXPECT_TRUE(lossy);
    EXPECT_EQ(decodeEmail(text).body, "Come at 9");
}

}  // namespace
}  // namespace progress
