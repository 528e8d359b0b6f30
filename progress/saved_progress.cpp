/*
 * Moves a category's three lists and the numbered emails between the store and their decoded form.
 * Readers build the keys, fetch the strings and hand them to the codecs; writers encode and set
 * the same keys. An email's sprite index key doubles as its existence mark, so reading stops at
 * the first number without it and counting needs no other key.
 */
#include "progress/saved_progress.h"

#include <limits>

#include "platform/store/store.h"

namespace progress {

LoadedCategory loadCategory(const th::Store& store, std::string_view houseName, TaskCategory category,
                            std::int32_t jobNumber) {
    LoadedCategory out;
    CategoryKeys keys = categoryKeys(houseName, category, jobNumber);
    out.present = store.hasKey(keys.rooms);
    // Without the room key nothing is decoded, so the lists and the repair record keep their
    // defaults.
    if (out.present)
        out.lists = decodeCategory(store.getString(keys.rooms), store.getString(keys.counts),
                                   store.getString(keys.done), &out.repair);
    // The move comes last because keys.rooms is still needed for the reads above.
    out.roomKey = std::move(keys.rooms);
    return out;
}

void saveCategory(th::Store& store, std::string_view houseName, TaskCategory category, std::int32_t jobNumber,
                  std::span<const std::string> rooms, std::span<const std::int32_t> counts,
                  std::span<const std::int32_t> done) {
    const CategoryKeys keys = categoryKeys(houseName, category, jobNumber);
    store.setString(keys.rooms, encodeRooms(rooms));
    store.setString(keys.counts, encodeCounts(counts));
    store.setString(keys.done, encodeCounts(done));
}

std::optional<StoredEmail> readEmail(const th::Store& store, std::int32_t n) {
    const std::string spriteKey = emailSpriteIndexKey(n);
    if (!store.hasKey(spriteKey)) return std::nullopt;
    StoredEmail e;
    e.spriteIndex = store.getInt(spriteKey);
    e.houseIndex = store.getInt(emailHouseIndexKey(n));
    e.text = decodeEmail(store.getString(emailBodyKey(n)));
    return e;
}

std::vector<StoredEmail> readEmails(const th::Store& store, std::size_t limit, std::size_t* unread) {
    std::vector<StoredEmail> out;
    std::int32_t n = 0;
    // The size is tested before each read, so a limit of 0 decodes nothing. The bound on n keeps
    // ++n from overflowing.
    for (; n < std::numeric_limits<std::int32_t>::max() && out.size() < limit; ++n) {
        auto e = readEmail(store, n);
        if (!e) break;
        out.push_back(std::move(*e));
    }
    if (unread) {
        // Only counted: a key test each, nothing decoded.
        *unread = 0;
        // Only a full result can leave emails behind; a stop at a gap leaves *unread at 0. With
        // limit 2 and emails 0 to 4 stored, n is 2 here and the count comes to 3.
        if (out.size() == limit)
            for (; n < std::numeric_limits<std::int32_t>::max() && store.hasKey(emailSpriteIndexKey(n)); ++n)
                ++*unread;
    }
    return out;
}

void writeEmail(th::Store& store, std::int32_t n, const StoredEmail& email, bool* lossy) {
    store.setInt(emailSpriteIndexKey(n), email.spriteIndex);
    store.setInt(emailHouseIndexKey(n), email.houseIndex);
    store.setString(emailBodyKey(n), encodeEmail(email.text, lossy));
}

}  // namespace progress
