/*
 * Checks how task lists and emails are written to a store and read back, using an in-memory store.
 * Some tests save through the progress functions and compare the raw strings, which fixes the
 * stored format; others plant odd values by hand and check what loading makes of them and which
 * repair flags it raises.
 */
#include "progress/saved_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace progress {
namespace {

// GoogleTest builds a new fixture object for each test, so the store starts empty every time. The
// log echo is a static setting shared by the process, hence TearDown turns it on again.
class SavedProgress : public ::testing::Test {
protected:
    void SetUp() override { th::Log::setEcho(false); }
    void TearDown() override { th::Log::setEcho(true); }
    th::Store store = th::Store::openInMemory();
};

TEST_F(SavedProgress, CategoryListsRoundTripUnderTheHouseAndJob) {
    const std::vector<std::string> rooms{"Kitchen", "Living Room"};
    const std::vector<int> counts{2, 1}, done{1, 1};
    saveCategory(store, "House 1", TaskCategory::Trash, -1, rooms, counts, done);
    // Every item ends in a slash, the last one too, so an empty list is stored as an empty string.
    EXPECT_EQ(store.getString("House 1t_parents-1"), "Kitchen/Living Room/");
    EXPECT_EQ(store.getString("House 1t_tasks-1"), "2/1/");
    EXPECT_EQ(store.getString("House 1t_TD-1"), "1/1/");

    LoadedCategory loaded = loadCategory(store, "House 1", TaskCategory::Trash, -1);
    EXPECT_TRUE(loaded.present);
    EXPECT_EQ(loaded.lists, (CategoryLists{rooms, counts, done}));
    EXPECT_FALSE(loaded.repair.any());

    // Another job, or another category, of the same house is a separate set of lists.
    EXPECT_FALSE(loadCategory(store, "House 1", TaskCategory::Trash, 0).present);
    EXPECT_FALSE(loadCategory(store, "House 1", TaskCategory::Dirt, -1).present);
}

TEST_F(SavedProgress, StoredCategoryFormsTheGameNeverWrites) {
    // A category with no rooms is stored as empty strings and adds nothing.
    saveCategory(store, "H", TaskCategory::Dirt, 0, {}, {}, {});
    LoadedCategory loaded = loadCategory(store, "H", TaskCategory::Dirt, 0);
    // Being present depends on the stored keys, not on having rooms.
    EXPECT_TRUE(loaded.present);
    EXPECT_EQ(loaded.lists, CategoryLists{});
    EXPECT_FALSE(loaded.repair.any());

    // Two rooms, two counts and one done value: "x" raises badCounts, then the lists are cut to
    // the shortest, leaving Hall with 1 and 0.
    store.setString("Hp_parents0", "Hall/Attic/");
    store.setString("Hp_tasks0", "1/x/");
    store.setString("Hp_TD0", "0/");
    loaded = loadCategory(store, "H", TaskCategory::Plaster, 0);
    EXPECT_EQ(loaded.lists, (CategoryLists{{"Hall"}, {1}, {0}}));
    EXPECT_TRUE(loaded.repair.badCounts);
    EXPECT_TRUE(loaded.repair.cutToShortest);
    EXPECT_EQ(loaded.roomKey, "Hp_parents0");

    // Counts under the wrong type read as empty rather than failing.
    store.setInt("Hp_tasks0", 3);
    loaded = loadCategory(store, "H", TaskCategory::Plaster, 0);
    // No counts means a shortest length of 0, so the room and done values go too.
    EXPECT_EQ(loaded.lists, CategoryLists{});
    EXPECT_TRUE(loaded.repair.cutToShortest);
}

TEST_F(SavedProgress, EmailsLoadInOrderUpToTheFirstGap) {
    const StoredEmail first{2, 1, {"Anna", "Help", "Please\ncome"}};
    const StoredEmail second{0, 3, {"Bo", "Garage", "Soon"}};
    writeEmail(store, 0, first);
    writeEmail(store, 1, second);
    EXPECT_EQ(store.getInt("Email Sprite Index1"), 0);
    EXPECT_EQ(store.getInt("Email House Index1"), 3);
    // Email parts are joined by slashes without a trailing one, unlike the lists, and a line break
    // inside a part is kept.
    EXPECT_EQ(store.getString("Email Body0"), "Anna/Help/Please\ncome");
    EXPECT_EQ(readEmails(store), (std::vector<StoredEmail>{first, second}));

    writeEmail(store, 3, second);  // after a gap: never reached
    EXPECT_EQ(readEmails(store).size(), 2u);

    EXPECT_FALSE(readEmail(store, 2).has_value());
    // A sprite index alone makes the email exist; the house index then reads as 0 and the parts as
    // empty.
    store.setInt("Email Sprite Index2", 4);  // no house index and no body
    EXPECT_EQ(readEmail(store, 2), (StoredEmail{4, 0, {}}));
}

TEST_F(SavedProgress, NoEmailZeroMeansAnEmptyList) {
    // Numbering starts at 0, so an email stored at 1 already lies behind a gap.
    writeEmail(store, 1, {1, 1, {"a", "b", "c"}});
    EXPECT_TRUE(readEmails(store).empty());
}

}  // namespace
}  // namespace progress
