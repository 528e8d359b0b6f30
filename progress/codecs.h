#pragma once
// The two string encodings of the save store.
//
// List: every item followed by "/" ("Kitchen/Hall/", "2/1/"); the empty list is "". Decoding splits at
// every "/" and drops empty pieces, so "a//b/" and "a/b" both read as [a, b]. There is no escaping:
// room names never contain "/".
//
// Email: sender "/" subject "/" body. Decoding splits at every "/" and takes the pieces by position,
// empty ones included ("a//c" is sender "a", subject "", body "c"); missing pieces read as "" and
// pieces after the third are ignored.
//
// Decoders accept any bytes and never throw; the game's own encodings round-trip exactly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace progress {

// An optional "-" followed by ASCII digits, within the 32-bit range; anything else (including "",
// "+3", " 3", "3 ", "12abc") gives nothing.
std::optional<std::int32_t> parseDecimal(std::string_view text) noexcept;

std::string encodeRooms(std::span<const std::string> rooms);
std::string encodeCounts(std::span<const std::int32_t> counts);

// The non-empty pieces, in order, as they are.
std::vector<std::string> decodeRooms(std::string_view text);
// A non-empty piece that is not a decimal integer reads as 0, keeping its place in the list, and
// sets *repaired (when given) to true; *repaired is left alone otherwise.
std::vector<std::int32_t> decodeCounts(std::string_view text, bool* repaired = nullptr);

// The three parallel lists of one task category.
struct CategoryLists {
    std::vector<std::string> rooms;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> done;
    bool operator==(const CategoryLists&) const = default;
};

// What decoding a category had to mend in a stored form the game never writes.
struct CategoryRepair {
    bool badCounts = false;      // some count or done piece was not a decimal integer and read as 0
    bool cutToShortest = false;  // the three lists differed in length and were all cut to the shortest
    std::size_t roomsRead = 0, countsRead = 0, doneRead = 0;  // lengths before any cut
    bool any() const { return badCounts || cutToShortest; }
};

// Decodes the three list strings of a category; the result always has three equal-length lists.
CategoryLists decodeCategory(std::string_view rooms, std::string_view counts, std::string_view done,
                             CategoryRepair* repair = nullptr);
// One log line describing the repair, naming the list key it came from; "" when nothing was mended.
std::string describeRepair(const CategoryRepair& repair, std::string_view roomKey);

struct EmailText {
    std::string sender, subject, body;
    bool operator==(const EmailText&) const = default;
};

// *lossy (when given) tells whether a part contains "/", which the stored form cannot give back whole.
std::string encodeEmail(std::string_view sender, std::string_view subject, std::string_view body,
                        bool* lossy = nullptr);
inline std::string encodeEmail(const EmailText& e, bool* lossy = nullptr) {
    return encodeEmail(e.sender, e.subject, e.body, lossy);
}
EmailText decodeEmail(std::string_view text);

}  // namespace progress
