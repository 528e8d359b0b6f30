/*
 * Turns room lists, count lists and emails into slash-separated strings and back. Both list
 * decoders share forEachPiece, which skips empty pieces; emails have their own loop, since there
 * an empty piece still holds a position. decodeCategory brings three parallel lists to one length
 * and records what it changed, and describeRepair words that record for the log.
 */
#include "progress/codecs.h"

#include <algorithm>
#include <charconv>

namespace progress {
namespace {

constexpr char kSlash = '/';

// Calls f on every non-empty piece between slashes.
template <class F>
void forEachPiece(std::string_view text, F&& f) {
    std::size_t start = 0;
    // After a trailing slash start equals the size and one last empty pass follows; otherwise
    // start ends one past the size, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(kSlash, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) f(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::optional<std::int32_t> parseDecimal(std::string_view text) noexcept {
    // from_chars takes a leading "-" but refuses "+", blanks and out-of-range values.
    const char* first = text.data();
    const char* last = first + text.size();
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // Both checks are needed: "12abc" parses as 12 but stops at the "a", while an out-of-range
    // number sets only the error code.
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

std::string encodeRooms(std::span<const std::string> rooms) {
    std::size_t size = 0;
    for (const auto& r : rooms) size += r.size() + 1;
    std::string out;
    out.reserve(size);
    for (const auto& r : rooms) {
        out += r;
        out += kSlash;
    }
    return out;
}

std::string encodeCounts(std::span<const std::int32_t> counts) {
    std::string out;
    out.reserve(counts.size() * 3);
    // The longest value, "-2147483648", takes 11 characters, so to_chars cannot run out of room
    // and its error code needs no check.
    char buf[12];
    for (std::int32_t c : counts) {
        auto res = std::to_chars(buf, buf + sizeof buf, c);
        out.append(buf, res.ptr);
        out += kSlash;
    }
    return out;
}

std::vector<std::string> decodeRooms(std::string_view text) {
    std::vector<std::string> out;
    forEachPiece(text, [&](std::string_view piece) { out.emplace_back(piece); });
    return out;
}

std::vector<std::int32_t> decodeCounts(std::string_view text, bool* repaired) {
    std::vector<std::int32_t> out;
    forEachPiece(text, [&](std::string_view piece) {
        auto v = parseDecimal(piece);
        if (!v && repaired) *repaired = true;
        out.push_back(v.value_or(0));
    });
    return out;
}

CategoryLists decodeCategory(std::string_view rooms, std::string_view counts, std::string_view done,
                             CategoryRepair* repair) {
    CategoryLists lists;
    CategoryRepair r;
    lists.rooms = decodeRooms(rooms);
    // Both calls may share one flag because decodeCounts sets it but never clears it.
    lists.counts = decodeCounts(counts, &r.badCounts);
    lists.done = decodeCounts(done, &r.badCounts);
    r.roomsRead = lists.rooms.size();
    r.countsRead = lists.counts.size();
    r.doneRead = lists.done.size();
    // Cutting from the end keeps equal indexes together: lengths 3, 2 and 3 all become 2, and the
    // third room is dropped.
    const std::size_t shortest = std::min({r.roomsRead, r.countsRead, r.doneRead});
    if (shortest != r.roomsRead || shortest != r.countsRead || shortest != r.doneRead) {
        r.cutToShortest = true;
        lists.rooms.resize(shortest);
        lists.counts.resize(shortest);
        lists.done.resize(shortest);
    }
    // The whole record is overwritten, so flags left from an earlier decode do not survive.
    if (repair) *repair = r;
    return lists;
}

std::string describeRepair(const CategoryRepair& repair, std::string_view roomKey) {
    if (!repair.any()) return {};
    std::string line = "Saved task lists under ";
    line += roomKey;
    line += " were mended:";
    if (repair.badCounts) line += " pieces that are not whole numbers read as 0;";
    if (repair.cutToShortest) {
        line += " lists of ";
        line += std::to_string(repair.roomsRead) + "/" + std::to_string(repair.countsRead) + "/" +
                std::to_string(repair.doneRead);
        line += " items cut to ";
        line += std::to_string(std::min({repair.roomsRead, repair.countsRead, repair.doneRead}));
        line += ";";
    }
    // Drops the last semicolon. The early return ensures that at least one clause, each ending in
    // one, was added.
    line.pop_back();
    return line;
}

std::string encodeEmail(std::string_view sender, std::string_view subject, std::string_view body,
                        bool* lossy) {
    // The text is encoded even when lossy: sender "a/b", subject "c" and body "d" would decode as
    // "a", "b" and "c".
    if (lossy) {
        const auto hasSlash = [](std::string_view s) { return s.find(kSlash) != std::string_view::npos; };
        *lossy = hasSlash(sender) || hasSlash(subject) || hasSlash(body);
    }
    std::string out;
    out.reserve(sender.size() + subject.size() + body.size() + 2);
    out.append(sender);
    out += kSlash;
    out.append(subject);
    out += kSlash;
    out.append(body);
    return out;
}

EmailText decodeEmail(std::string_view text) {
    EmailText e;
    std::string* parts[] = {&e.sender, &e.subject, &e.body};
    std::size_t start = 0;
    for (std::string* part : parts) {
        std::size_t end = text.find(kSlash, start);
        if (end == std::string_view::npos) end = text.size();
        part->assign(text.substr(start, end - start));
        // No slash is left, so the remaining parts stay empty: "a/b" gives sender "a", subject "b"
        // and no body.
        if (end == text.size()) break;
        start = end + 1;
    }
    return e;
}

}  // namespace progress
