/*
 * Builds storage keys by joining names, fixed literals and a decimal number, with no separator
 * added between the pieces. Each public function fixes the order of its pieces and leaves the
 * copying to join, while Decimal formats the number on the stack. The exact text is what
 * identifies a saved entry, so changing a literal or the order makes entries saved under the old
 * key unreachable.
 */
#include "progress/keys.h"

#include <charconv>
#include <initializer_list>

#include "platform/core/node.h"

namespace progress {
namespace {

// Decimal text of n: at most 11 characters for a 32-bit int.
struct Decimal {
    explicit Decimal(std::int32_t n) noexcept { len = std::to_chars(buf, buf + sizeof buf, n).ptr - buf; }
    // The view points into this object's buffer. A temporary Decimal works as an argument to join
    // because it lives until the full expression ends, after join has copied the text.
    std::string_view view() const noexcept { return {buf, static_cast<std::size_t>(len)}; }
    char buf[12];
    std::ptrdiff_t len;
};

std::string join(std::initializer_list<std::string_view> parts) {
    // Sizes are summed first so that the result needs at most one allocation.
    std::size_t size = 0;
    for (auto p : parts) size += p.size();
    std::string out;
    out.reserve(size);
    for (auto p : parts) out.append(p);
    return out;
}

std::string withNumber(std::string_view prefix, std::int32_t n) { return join({prefix, Decimal(n).view()}); }

std::string houseJob(std::string_view literal, std::string_view house, std::int32_t job) {
    return join({literal, house, Decimal(job).view()});
}

}  // namespace

// The views refer to string literals, so they stay valid for the whole run.
std::string_view keyPart(TaskCategory category) noexcept {
    switch (category) {
        case TaskCategory::Trash:
            return "t";
        case TaskCategory::Dirt:
            return "d";
        case TaskCategory::Plaster:
            return "p";
    }
    // Reached only by a value that matches no case; the key is then built without a category
    // letter.
    return {};
}

std::string_view listSuffix(TaskList list) noexcept {
    switch (list) {
        case TaskList::Rooms:
            return "_parents";
        case TaskList::Counts:
            return "_tasks";
        case TaskList::Done:
            return "_TD";
    }
    return {};
}

std::string HashKey(std::string_view objectName, std::string_view parentName,
                    std::string_view grandparentName, std::string_view houseName, std::int32_t jobNumber) {
    // "Can" under "Shelf" under "Kitchen", in house "Villa" with job 2, gives
    // "CanShelfKitchenVilla2".
    return join({objectName, parentName, grandparentName, houseName, Decimal(jobNumber).view()});
}

std::string HashKey(const th::Node& object, std::string_view houseName, std::int32_t jobNumber) {
    // A missing parent or grandparent adds an empty piece, so a root node "Can" gives "CanVilla2".
    // Renaming or moving a node changes its key.
    const th::Node* parent = object.parent();
    const th::Node* grandparent = parent ? parent->parent() : nullptr;
    return HashKey(object.name(), parent ? std::string_view(parent->name()) : std::string_view(),
                   grandparent ? std::string_view(grandparent->name()) : std::string_view(), houseName,
                   jobNumber);
}

std::string isPlastedKey(std::string_view hashKey) { return join({"isPlasted", hashKey}); }

std::string listKey(std::string_view houseName, TaskCategory category, TaskList list,
                    std::int32_t jobNumber) {
    // House "Villa", trash, counts and job 3 give "Villat_tasks3".
    return join({houseName, keyPart(category), listSuffix(list), Decimal(jobNumber).view()});
}

CategoryKeys categoryKeys(std::string_view houseName, TaskCategory category, std::int32_t jobNumber) {
    // Filled by position, so the order rooms, counts, done has to match the fields of
    // CategoryKeys.
    return {listKey(houseName, category, TaskList::Rooms, jobNumber),
            listKey(houseName, category, TaskList::Counts, jobNumber),
            listKey(houseName, category, TaskList::Done, jobNumber)};
}

std::string totalTaskDoneKey(std::string_view houseName, std::int32_t jobNumber) {
    // Here the literal comes before the house, unlike in listKey: "TotalTaskDoneVilla3".
    return houseJob("TotalTaskDone", houseName, jobNumber);
}

std::string totalTasksKey(std::string_view houseName, std::int32_t jobNumber) {
    return houseJob("TotalTasks", houseName, jobNumber);
}

std::string emailGeneratedKey(std::string_view houseName, std::int32_t jobNumber) {
    return houseJob("email", houseName, jobNumber);
}

// The spaces inside these literals belong to the key, and none is added before the number: "Email
// Sprite Index0".
std::string emailSpriteIndexKey(std::int32_t n) { return withNumber("Email Sprite Index", n); }
std::string emailHouseIndexKey(std::int32_t n) { return withNumber("Email House Index", n); }
std::string emailBodyKey(std::int32_t n) { return withNumber("Email Body", n); }
std::string adsIndexKey(std::int32_t i) { return withNumber("AdsIndex", i); }

}  // namespace progress
