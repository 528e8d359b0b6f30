// The store's contract, checked the same way on a save file and in memory.
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/core/log.h"
#include "tests/platform/store/store_test_util.h"

namespace th {
namespace {

// Runs every test in the suite twice, once on a store in memory and once on a save file, so that
// both keep the same contract. The parameter picks the backing, and tests get their stores from
// make() without knowing which one they have. Times are passed to tick() by hand, so the delay
// tests need no real waiting.
enum class Backing { Memory, File };

class StoreContract : public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Log::setEcho(true); }

    Store make(StoreSettings settings = {}, const char* name = "save.db") {
        if (GetParam() == Backing::Memory) return Store::openInMemory(settings);
        // The folder is made on the first call and kept for the rest of the test. Calls with the
        // same name therefore reach the same file, while another name gives a separate one.
        if (!dir) dir.emplace();
        return Store::open(*dir / name, settings);
    }

    // Stays empty for memory runs. As a fixture member it outlives the stores in the test body, so
    // they close before their folder is removed.
    std::optional<testing::ScratchDir> dir;
};

TEST_P(StoreContract, MissingKeysReadAsTheDefault) {
    Store store = make();
    EXPECT_EQ(store.getInt("Amount"), 0);
    EXPECT_EQ(store.getInt("Amount", 7), 7);
    EXPECT_EQ(store.getInt("Amount", -1), -1);
    EXPECT_EQ(store.getString("Email Body0"), "");
    EXPECT_EQ(store.getString("Email Body0", "none"), "none");
    EXPECT_FALSE(store.hasKey("Amount"));
    EXPECT_EQ(store.kind("Amount"), StoreKind::Missing);
    EXPECT_TRUE(store.keys().empty());
    // Reading a missing key with a default must not store that default.
    EXPECT_FALSE(store.hasPendingWrites());
}

TEST_P(StoreContract, AKeyHoldsOneValueWithItsType) {
    Store store = make();
    store.setInt("k", 5);
    EXPECT_EQ(store.getInt("k", 3), 5);
    // A read of the wrong type gives the caller's default; the number is not turned into text.
    EXPECT_EQ(store.getString("k", "d"), "d");
    EXPECT_EQ(store.kind("k"), StoreKind::Int);

    store.setString("k", "five");
    EXPECT_EQ(store.getInt("k", 3), 3);
    EXPECT_EQ(store.getString("k", "d"), "five");
    EXPECT_EQ(store.kind("k"), StoreKind::String);

    store.setInt("k", 0);
    EXPECT_EQ(store.getString("k", "d"), "d");
    // A stored 0 is a value of its own and must not fall back to the default of 3.
    EXPECT_EQ(store.getInt("k", 3), 0);

    // An empty string is a value, not a missing key.
    store.setString("empty", "");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "d"), "");
    EXPECT_EQ(store.getInt("empty", 9), 9);

    for (std::int32_t v :
         {std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max()}) {
        store.setInt("edge", v);
        EXPECT_EQ(store.getInt("edge"), v);
    }
}

TEST_P(StoreContract, DeletingKeys) {
    Store store = make();
    store.setInt("a", 1);
    store.setString("b", "x");
    store.setInt("c", 3);

    store.deleteKey("a");
    store.deleteKey("never-there");
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.getInt("a", -5), -5);
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"b", "c"}));

    store.setInt("a", 2);  // a deleted key can be written again
    EXPECT_EQ(store.getInt("a"), 2);

    store.deleteAll();
    EXPECT_TRUE(store.keys().empty());
    for (const char* k : {"a", "b", "c"}) EXPECT_FALSE(store.hasKey(k)) << k;

    // The delete-all is still uncommitted here, and it must hide the old keys without hiding this
    // newer write.
    store.setString("b", "after");
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(store.getString("b"), "after");
}

TEST_P(StoreContract, KeysAreListedInBytewiseOrder) {
    Store store = make();
    for (const char* k : {"b", "a/b", "Küche", "B", "a", "", "10", "9"}) store.setInt(k, 1);
    store.commit();
    store.setInt("A", 1);  // pending and committed keys are listed alike
    // Bytes decide, not numbers or language: "10" comes before "9" because '1' is less than '9',
    // capitals come before small letters, and "a" comes before the longer "a/b".
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"", "10", "9", "A", "B", "Küche", "a", "a/b", "b"}));
}

TEST_P(StoreContract, CommitClearsThePendingWrites) {
    Store store = make();
    store.setInt("a", 1);
    EXPECT_TRUE(store.hasPendingWrites());
    EXPECT_TRUE(store.commit());
    EXPECT_FALSE(store.hasPendingWrites());

    store.setInt("a", 1);  // same value: nothing to write
    EXPECT_FALSE(store.hasPendingWrites());

    // The plus turns each lambda into a plain function pointer. Without it the three would have
    // different types and could not share one list.
    for (auto change : {+[](Store& s) { s.setString("a", "1"); }, +[](Store& s) { s.deleteKey("a"); },
                        +[](Store& s) { s.deleteAll(); }}) {
        // Puts the key back to the number 1, as the change before left it a text or deleted it.
        // The first change writes the text "1", which counts as a change because the kind differs.
        store.setInt("a", 1);
        store.commit();
        change(store);
        EXPECT_TRUE(store.hasPendingWrites());
        EXPECT_TRUE(store.commit());
        EXPECT_FALSE(store.hasPendingWrites());
    }
}

TEST_P(StoreContract, TickCommitsOnceAWriteHasWaitedTheDelay) {
    // These delays are exact in binary, so the sums and comparisons below have no rounding at the
    // edge.
    for (double delay : {0.0, 0.25, 0.5, 0.875}) {
        SCOPED_TRACE(delay);
        StoreSettings settings;
        settings.autoCommitDelay = delay;
        Store store = make(settings);
        // On a file, each pass reopens the one the last pass wrote. Its "a" would still be 1, and
        // setting it to 1 again would leave nothing pending.
        store.deleteAll();
        store.commit();

        // If an idle tick started the wait at 10.0, the write below would be long overdue at 20.0
        // and be committed too early.
        store.tick(10.0);  // nothing pending: nothing starts waiting
        store.tick(20.0);
        store.setInt("a", 1);
        store.tick(20.0);
        if (delay > 0) {
            EXPECT_TRUE(store.hasPendingWrites());
            store.setInt("b", 2);  // a later write does not restart the wait
            // With a delay of 0.5 this is 20.375, still too early, and the next tick at 20.5
            // commits. Had "b" restarted the wait, that tick would leave both writes pending.
            store.tick(20.0 + delay - 0.125);
            EXPECT_TRUE(store.hasPendingWrites());
            store.tick(20.0 + delay);
        }
        EXPECT_FALSE(store.hasPendingWrites());
    }
}

TEST_P(StoreContract, TheDelayMustBeAtLeastZeroAndUnderOneSecond) {
    Store store = make();
    EXPECT_EQ(store.autoCommitDelay(), 0.5);
    // 1.0 itself is out of range. NaN compares false with everything, so a check that merely looks
    // for values too low or too high would let it through.
    for (double bad : {1.0, 1.5, -0.125, std::nan("")}) {
        // Clearing on each pass ties the single warning below to this value.
        Log::clear();
        EXPECT_FALSE(store.setAutoCommitDelay(bad)) << bad;
        EXPECT_EQ(store.autoCommitDelay(), 0.5);
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_EQ(Log::lines()[0].level, LogLevel::Warning);
    }
    for (double good : {0.0, 0.999}) {
        EXPECT_TRUE(store.setAutoCommitDelay(good));
        EXPECT_EQ(store.autoCommitDelay(), good);
    }

    StoreSettings settings;
    settings.autoCommitDelay = 2.0;
    // The first store is still open, so this one gets its own file. A bad delay in the settings
    // gives the default instead of a failed open.
    Store fromSettings = make(settings, "other.db");
    EXPECT_EQ(fromSettings.autoCommitDelay(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Backings, StoreContract, ::testing::Values(Backing::Memory, Backing::File),
                         [](const auto& info) { return info.param == Backing::Memory ? "Memory" : "File"; });

}  // namespace
}  // namespace th
