// Arbitrary bytes into every decoder of the saved-progress encodings. Besides not crashing, each
// decoder must give values that encode and decode back to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "progress/codecs.h"

namespace {

// Aborts so that the fuzzer records the input as a crash. Unlike assert, the check stays in builds
// that define NDEBUG.
void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "codec property broken: %s\n", what);
    std::abort();
}

std::size_t slashes(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += c == '/';
    return n;
}

// Both list decoders get the same bytes. They must find equally many pieces, because a bad count
// is kept as zero instead of being skipped.
void checkLists(std::string_view text) {
    using namespace progress;
    const auto rooms = decodeRooms(text);
    for (const auto& r : rooms) require(!r.empty() && r.find('/') == std::string::npos, "room piece");
    require(decodeRooms(encodeRooms(rooms)) == rooms, "rooms round trip");

    bool repaired = false;
    const auto counts = decodeCounts(text, &repaired);
    require(counts.size() == rooms.size(), "counts and rooms split alike");
    // The first decode may have repaired something, but its result, encoded again, must need no
    // repair.
    bool again = false;
    require(decodeCounts(encodeCounts(counts), &again) == counts && !again, "counts round trip");

    const auto value = parseDecimal(text);
    // Values are compared, not texts: "007" comes back as "7".
    if (value) require(parseDecimal(std::to_string(*value)) == value, "decimal round trip");
}

void checkEmail(std::string_view text) {
    using namespace progress;
    const EmailText e = decodeEmail(text);
    for (const auto* part : {&e.sender, &e.subject, &e.body})
        require(part->find('/') == std::string::npos, "email part");
    // Decoded parts hold no slash, so encoding them can never be lossy. Starting from true shows
    // that the encoder sets the flag.
    bool lossy = true;
    const std::string encoded = encodeEmail(e, &lossy);
    require(!lossy && decodeEmail(encoded) == e, "email round trip");
    // Two slashes mean exactly three parts, with none filled in or dropped, so the text must
    // return byte for byte. With one slash, "Anna/Help" would come back as "Anna/Help/".
    if (slashes(text) == 2) require(encoded == text, "email identity");
}

void checkCategory(std::string_view text) {
    using namespace progress;
    // Cuts the input into three lists, the last taking the remainder: 8 bytes split into 2, 2 and
    // 4.
    const std::string_view a = text.substr(0, text.size() / 3);
    const std::string_view b = text.substr(a.size(), text.size() / 3);
    const std::string_view c = text.substr(a.size() + b.size());
    CategoryRepair repair;
    const CategoryLists lists = decodeCategory(a, b, c, &repair);
    require(lists.rooms.size() == lists.counts.size() && lists.counts.size() == lists.done.size(),
            "equal lengths");
    // Each list is decoded again on its own, which gives lengths to hold the report and the cut
    // against.
    const std::size_t na = decodeRooms(a).size(), nb = decodeCounts(b).size(), nc = decodeCounts(c).size();
    require(repair.cutToShortest == !(na == nb && nb == nc), "cut reported");
    require(lists.rooms.size() == std::min({na, nb, nc}), "cut to the shortest");
    require(repair.any() == !describeRepair(repair, "k").empty(), "repair line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's bytes have no terminating zero, so the length has to travel with the pointer.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkLists(text);
    checkEmail(text);
    checkCategory(text);
    return 0;
}
