/*
 * Pins the exact text of the store keys for task objects, counters, emails and the promotion order
 * by comparing built strings with literals. Two tables cover the functions that take names and
 * numbers; the last test builds a small tree of nodes and checks that the overload taking a node
 * yields the same text. A changed order or separator would leave values saved under the former
 * text out of reach.
 */
#include "progress/keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/world.h"

namespace progress {
namespace {

// The ends of the 32-bit range. The minimum has no positive counterpart in its type, so a
// conversion that drops the sign by negating would overflow on it.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(ProgressKeys, TaskObjectKeys) {
    struct Case {
        std::string built, expected;
    };
    // Parts are joined with no separator, so "House 1" and job 0 end in "House 10". The
    // kOwnHouseJob case fixes that constant to print as -1.
    const Case cases[] = {
        {HashKey("B", "R", "G", "House 1", 0), "BRGHouse 10"},
        {HashKey("B", "R", "G", "House 1", kOwnHouseJob), "BRGHouse 1-1"},
        {HashKey("Bag2", "Kitchen", "Floor1", "House 2", 12), "Bag2KitchenFloor1House 212"},
        {HashKey("B", "R", "G", "H", kMin), "BRGH-2147483648"},
        {HashKey("B", "R", "G", "H", kMax), "BRGH2147483647"},
        {HashKey("", "", "", "", 0), "0"},
        {HashKey("Sack", "Küche", "Erdgeschoß", "Häuschen", -1), "SackKücheErdgeschoßHäuschen-1"},
        {isPlastedKey(HashKey("Wall", "Hall", "G", "House 1", -1)), "isPlastedWallHallGHouse 1-1"},
        {totalTaskDoneKey("House 1", -1), "TotalTaskDoneHouse 1-1"},
        {totalTasksKey("House 1", 0), "TotalTasksHouse 10"},
        {emailGeneratedKey("House 1", -1), "emailHouse 1-1"},
        {emailGeneratedKey("House 3", 1), "emailHouse 31"},
        {emailSpriteIndexKey(0), "Email Sprite Index0"},
        {emailHouseIndexKey(12), "Email House Index12"},
        {emailBodyKey(3), "Email Body3"},
        {adsIndexKey(0), "AdsIndex0"},
        {adsIndexKey(31), "AdsIndex31"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(ProgressKeys, NineListKeysPerHouseAndJob) {
    struct Case {
        TaskCategory category;
        TaskList list;
        std::int32_t job;
        const char* expected;
    };
    // The key is house, category letter, list suffix, job: "House 1" + "t" + "_parents" + "-1".
    // Each category has its own job number here, so a fixed or misplaced job would show.
    const Case cases[] = {
        {TaskCategory::Trash, TaskList::Rooms, -1, "House 1t_parents-1"},
        {TaskCategory::Trash, TaskList::Counts, -1, "House 1t_tasks-1"},
        {TaskCategory::Trash, TaskList::Done, -1, "House 1t_TD-1"},
        {TaskCategory::Dirt, TaskList::Rooms, 0, "House 1d_parents0"},
        {TaskCategory::Dirt, TaskList::Counts, 0, "House 1d_tasks0"},
        {TaskCategory::Dirt, TaskList::Done, 0, "House 1d_TD0"},
        {TaskCategory::Plaster, TaskList::Rooms, 7, "House 1p_parents7"},
        {TaskCategory::Plaster, TaskList::Counts, 7, "House 1p_tasks7"},
        {TaskCategory::Plaster, TaskList::Done, 7, "House 1p_TD7"},
    };
    for (const auto& c : cases) EXPECT_EQ(listKey("House 1", c.category, c.list, c.job), c.expected);

    // The bundle has to spell its keys as listKey does, or code using one would miss entries
    // written through the other.
    const CategoryKeys keys = categoryKeys("House 2", TaskCategory::Dirt, -1);
    EXPECT_EQ(keys.rooms, "House 2d_parents-1");
    EXPECT_EQ(keys.counts, "House 2d_tasks-1");
    EXPECT_EQ(keys.done, "House 2d_TD-1");
}

TEST(ProgressKeys, HashKeyFromTheObjectPath) {
    th::World world;
    // The tree runs G, R, B from the top, while the key starts at the object and climbs to its
    // parent and grandparent.
    th::Node* house = world.createNode("G");
    th::Node* room = world.createNode("R", house);
    th::Node* bag = world.createNode("B", room);
    EXPECT_EQ(HashKey(*bag, "House 1", 0), "BRGHouse 10");

    // Missing ancestors contribute nothing rather than failing.
    EXPECT_EQ(HashKey(*room, "House 1", 0), "RGHouse 10");
    // A root node gives its own name alone: "G" + "House 1" + "-1".
    EXPECT_EQ(HashKey(*house, "House 1", -1), "GHouse 1-1");
}

}  // namespace
}  // namespace progress
