#pragma once
// Every key the game keeps in the save store. Names are plain concatenations with no separator;
// house names and room names are used byte for byte, numbers are written in decimal ("-1", "0", "12").
// The house name and job number are always the ones in play at the moment of the access, so callers
// build a key right before each read or write rather than caching it across a house switch.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace th {
class Node;
}

namespace progress {

// The three kinds of cleaning task; each has its own three parallel lists in the store.
enum class TaskCategory { Trash, Dirt, Plaster };
inline constexpr std::array<TaskCategory, 3> kTaskCategories{TaskCategory::Trash, TaskCategory::Dirt,
                                                             TaskCategory::Plaster};

// "t", "d" or "p": the letter that starts the category's list keys and its task-list row keys.
// A value outside the enum gives "".
std::string_view keyPart(TaskCategory category) noexcept;

// The three parallel lists of a category: room names, tasks per room, tasks done per room.
enum class TaskList { Rooms, Counts, Done };
// "_parents", "_tasks" or "_TD"; a value outside the enum gives "".
std::string_view listSuffix(TaskList list) noexcept;

// Job number -1 is the player's own house; n >= 0 is the job of email n.
inline constexpr std::int32_t kOwnHouseJob = -1;

// The identity of one task object: its name, its parent's (the room), its grandparent's, the house
// name and the job number, run together. Names must differ among task objects of one room.
std::string HashKey(std::string_view objectName, std::string_view parentName,
                    std::string_view grandparentName, std::string_view houseName, std::int32_t jobNumber);
// From the object itself; a missing parent or grandparent contributes "".
std::string HashKey(const th::Node& object, std::string_view houseName, std::int32_t jobNumber);
// Whether a damaged wall has been plastered: "isPlasted" + its HashKey.
std::string isPlastedKey(std::string_view hashKey);

// house + "t_parents" / "d_tasks" / "p_TD" ... + job.
std::string listKey(std::string_view houseName, TaskCategory category, TaskList list, std::int32_t jobNumber);

// The three list keys of one category for one house and job.
struct CategoryKeys {
    std::string rooms, counts, done;
};
CategoryKeys categoryKeys(std::string_view houseName, TaskCategory category, std::int32_t jobNumber);

std::string totalTaskDoneKey(std::string_view houseName, std::int32_t jobNumber);  // "TotalTaskDone" + ...
std::string totalTasksKey(std::string_view houseName, std::int32_t jobNumber);     // "TotalTasks" + ...
// 1 once the end-of-house email step has run for this house and job.
std::string emailGeneratedKey(std::string_view houseName, std::int32_t jobNumber);  // "email" + ...

// Email n of the email list (n counts from 0 without gaps). The sprite index key marks email n as
// existing; loading stops at the first n without it.
std::string emailSpriteIndexKey(std::int32_t n);  // "Email Sprite Index" + n
std::string emailHouseIndexKey(std::int32_t n);   // "Email House Index" + n
std::string emailBodyKey(std::int32_t n);         // "Email Body" + n

// The promoted app shown at position i of the promotion rotation.
std::string adsIndexKey(std::int32_t i);  // "AdsIndex" + i

// Keys with a fixed name.
inline constexpr std::string_view kEmailGenerate = "email_Generate";  // a new-email badge is pending
inline constexpr std::string_view kAmount = "Amount";                 // coin balance
inline constexpr std::string_view kActionIndicator = "ActionIndicator";
inline constexpr std::string_view kSound = "Sound";
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kReduceMotion = "ReduceMotion";  // 1: no pulses or screen-filling effects
inline constexpr std::string_view kVibration = "Vibration";        // 0: no vibration (missing: on)
inline constexpr std::string_view kIsMusicOn = "isMusicOn";    // the first-start sound default was written
inline constexpr std::string_view kTutorial = "Tutorial";      // 1: the tutorial is skipped
inline constexpr std::string_view kIsRated = "isRated";        // how many times play was entered
inline constexpr std::string_view kRated = "Rated";            // 1: the player agreed to rate
inline constexpr std::string_view kLatestAds1 = "LatestAds1";  // the promotion order was first written

}  // namespace progress
