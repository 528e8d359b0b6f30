#pragma once
// Reading and writing the encoded values through the save store: a category's three lists and the
// stored emails. Nothing here commits; the callers decide the commit points.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "progress/codecs.h"
#include "progress/keys.h"

namespace th {
class Store;
}

namespace progress {

struct LoadedCategory {
    bool present = false;  // the room key exists; when it does not, the lists are empty and unused
    CategoryLists lists;   // three lists of equal length
    CategoryRepair repair;
    std::string roomKey;  // for the caller's log line (describeRepair)
};

// Reads the three lists of a category for one house and job. A missing count or done key reads as
// the empty list (and so cuts the rooms to nothing).
LoadedCategory loadCategory(const th::Store& store, std::string_view houseName, TaskCategory category,
                            std::int32_t jobNumber);
// Writes the three lists whole, in the list encoding.
void saveCategory(th::Store& store, std::string_view houseName, TaskCategory category, std::int32_t jobNumber,
                  std::span<const std::string> rooms, std::span<const std::int32_t> counts,
                  std::span<const std::int32_t> done);

// One email as it is stored.
struct StoredEmail {
    std::int32_t spriteIndex = 0;  // row of the scene's sender tables; not checked against them here
    std::int32_t houseIndex = 0;
    EmailText text;
    bool operator==(const StoredEmail&) const = default;
};

// Email n, or nothing when "Email Sprite Index" + n is absent. Missing other keys read as 0 and "".
std::optional<StoredEmail> readEmail(const th::Store& store, std::int32_t n);
// Emails 0, 1, 2, ... up to the first n without a sprite index key, at most limit of them; *unread
// (when given) is set to how many more are stored after those.
std::vector<StoredEmail> readEmails(const th::Store& store,
                                    std::size_t limit = std::numeric_limits<std::int32_t>::max(),
                                    std::size_t* unread = nullptr);
// *lossy as for encodeEmail.
void writeEmail(th::Store& store, std::int32_t n, const StoredEmail& email, bool* lossy = nullptr);

}  // namespace progress
