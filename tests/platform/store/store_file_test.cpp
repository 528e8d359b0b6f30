// The save file itself: what reaches it and when, reopening, damaged files and failing writes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "tests/platform/store/store_test_util.h"

namespace th {
namespace {

using testing::rowsInFile;
using Rows = std::map<std::string, std::string>;

// Drives a store on a real SQLite file and checks the file through separate connections, which
// tells what was written from what the store merely holds in memory. Tests reopen the file to see
// what lasted, lock it from a second connection to make commits fail, or put a plain file where
// its folder should be. The fixture gives each test its own folder and an empty log, since several
// tests count log lines.
class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Log::setEcho(true); }

    std::vector<LogLine> linesAt(LogLevel level) const {
        std::vector<LogLine> out;
        for (const LogLine& l : Log::lines())
            if (l.level == level) out.push_back(l);
        return out;
    }

    testing::ScratchDir dir;
    std::filesystem::path file = dir / "save.db";
};

void writeAll(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(StoreFile, TextsThatLookLikeSqlOrPathsRoundTripThroughAReopen) {
    using namespace std::string_literals;
    // Each text serves once as a key and once as a value. The s suffix keeps the bytes after the
    // embedded NUL, which a plain literal would lose on conversion to a string.
    const std::vector<std::string> texts = {
        "it's \"quoted\"",      "a;b;c",
        "'; DROP TABLE kv; --", "line one\nline two\r\n",
        "House 1/t_parents/-1", "Küche – 台所 🧹",
        "nul\0inside"s,         "",
        "%s %n ?1 :key @v $x",
    };
    {
        Store store = Store::open(file);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Counting from 1 keeps a stored number from matching 0, the default for a missing
            // key.
            store.setInt(texts[i], static_cast<std::int32_t>(i) + 1);
            store.setString("value" + std::to_string(i), texts[i]);
        }
        store.setInt("min", std::numeric_limits<std::int32_t>::min());
        store.setInt("max", std::numeric_limits<std::int32_t>::max());
        ASSERT_TRUE(store.commit());
    }
    Store store = Store::open(file);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(store.kind(texts[i]), StoreKind::Int);
        EXPECT_EQ(store.getInt(texts[i]), static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(store.getString("value" + std::to_string(i), "missing"), texts[i]);
    }
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<std::int32_t>::max());
    // Nine texts give nine Int rows and nine String rows, and min and max make 20.
    EXPECT_EQ(rowsInFile(file).size(), 2 * texts.size() + 2);  // the table is whole
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(StoreFile, TheFileIsInWriteAheadLogMode) {
    { Store store = Store::open(file); }
    sqlite3* db = nullptr;
    // Write-ahead logging is recorded in the database file, so a new connection reports it without
    // asking for it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(StoreFile, WritesReachTheFileOnlyWhenCommitted) {
    struct Case {
        const char* name;
        // Takes the optional rather than the store so that the close case can destroy it.
        void (*finish)(std::optional<Store>&);
    };
    const Case cases[] = {
        {"commit", [](std::optional<Store>& s) { s->commit(); }},
        {"flush", [](std::optional<Store>& s) { s->flush(); }},
        {"tick",
         [](std::optional<Store>& s) {
             // The wait began at the tick at 1.0, so by now it is well past the default delay of
             // 0.5 s.
             s->tick(3.0);
             s->tick(3.5);
         }},
        {"close", [](std::optional<Store>& s) { s.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Store> store = Store::open(file);
        // All cases share one file, so the rows left by the case before are cleared first.
        store->deleteAll();
        store->setInt("old", 1);
        store->setInt("kept", 2);
        ASSERT_TRUE(store->commit());
        const Rows before = {{"kept", "i:2"}, {"old", "i:1"}};

        store->setInt("new", 3);
        store->setString("kept", "two");
        store->deleteKey("old");
        store->tick(1.0);
        // Only 0.25 s have passed since the tick that started the wait, and the default delay is
        // 0.5 s.
        store->tick(1.25);  // under the delay
        EXPECT_EQ(rowsInFile(file), before);

        c.finish(store);
        // "kept" changes from a number to a text, and its one row must change kind with it.
        EXPECT_EQ(rowsInFile(file), (Rows{{"kept", "s:two"}, {"new", "i:3"}}));
    }
}

TEST_F(StoreFile, DeleteAllIsWrittenWithTheNextCommit) {
    {
        Store store = Store::open(file);
        for (int i = 0; i < 50; ++i) store.setInt("k" + std::to_string(i), i);
        ASSERT_TRUE(store.commit());
        store.deleteAll();
        // The delete-all is still pending here, so the file keeps its 50 rows.
        EXPECT_EQ(rowsInFile(file).size(), 50u);
        ASSERT_TRUE(store.commit());
    }
    EXPECT_TRUE(Store::open(file).keys().empty());

    {
        Store store = Store::open(file);
        store.setInt("a", 1);
        store.commit();
        store.deleteAll();
        store.setInt("b", 2);  // written after the delete-all, so it survives it
        ASSERT_TRUE(store.commit());
    }
    EXPECT_EQ(Store::open(file).keys(), (std::vector<std::string>{"b"}));
}

TEST_F(StoreFile, OpenCreatesTheParentFolders) {
    const auto deep = dir / "a" / "b" / "c" / "save.db";
    {
        Store store = Store::open(deep);
        EXPECT_TRUE(store.hasFile());
        // No commit call follows: closing the store at the end of the block has to save this.
        store.setInt("x", 1);
    }
    EXPECT_EQ(Store::open(deep).getInt("x"), 1);
}

// Holds the file's write lock from another connection, as a second process would.
class WriteLock {
public:
    explicit WriteLock(const std::filesystem::path& file) {
        sqlite3_open(file.c_str(), &db_);
        // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
        // write. EXPECT is used because ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { release(); }
    void release() {
        // Tests release the lock early, and the destructor then calls this again with nothing left
        // to close.
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(StoreFile, AFailedCommitIsLoggedOnceAndKeepsTheWritesForTheNextTry) {
    StoreSettings settings;
    // With no time to wait for the lock, each commit below fails at once.
    settings.busyTimeoutMs = 0;
    std::optional<Store> store = Store::open(file, settings);
    store->setInt("a", 1);
    ASSERT_TRUE(store->commit());

    WriteLock lock(file);
    store->setInt("a", 2);
    store->setString("b", "kept");
    // The last change to a key wins: "a" was set to 2 just above, yet it must be gone from the
    // file after the retry.
    store->deleteKey("a");
    store->setInt("c", 3);
    EXPECT_FALSE(store->commit());
    EXPECT_FALSE(store->commit());
    store->tick(0.0);
    store->tick(0.5);  // the automatic try fails too
    // Two direct commits and one automatic try have failed, but they count as one lasting failure
    // with one log line.
    EXPECT_EQ(linesAt(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(
        store->notice(),
        "Your progress cannot be saved: the save file is locked by another program. The game keeps trying.");
    EXPECT_EQ(store->getString("b"), "kept");  // reads are unaffected
    EXPECT_FALSE(store->hasKey("a"));

    lock.release();
    // The last try failed at 0.5, so with a delay of 0.5 s the next one is due at 1.0.
    store->tick(0.75);  // the next automatic try waits a whole delay after the failure
    EXPECT_TRUE(store->hasPendingWrites());
    store->tick(1.0);
    EXPECT_FALSE(store->hasPendingWrites());
    EXPECT_EQ(linesAt(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(store->notice().empty()) << "saving again clears the notice";
    EXPECT_EQ(rowsInFile(file), (Rows{{"b", "s:kept"}, {"c", "i:3"}}));

    // A later failure is logged again.
    WriteLock again(file);
    store->setInt("d", 4);
    EXPECT_FALSE(store->commit());
    EXPECT_EQ(linesAt(LogLevel::Error).size(), 2u);
    // The lock must go before the store is closed, or the closing commit would fail as well.
    again.release();
    store.reset();  // closing commits
    EXPECT_EQ(rowsInFile(file).count("d"), 1u);
}

TEST_F(StoreFile, AFileThatCannotBeOpenedLeavesTheStoreWorkingInMemory) {
    const auto blocker = dir / "blocker";
    writeAll(blocker, "a file where the folder should be");
    // The parent of this path is a regular file, so the folder cannot be created and the open
    // fails.
    const auto unreachable = blocker / "save.db";

    std::optional<Store> store = Store::open(unreachable);
    EXPECT_FALSE(store->hasFile());
    ASSERT_EQ(linesAt(LogLevel::Error).size(), 1u);
    EXPECT_NE(linesAt(LogLevel::Error)[0].text.find(unreachable.string()), std::string::npos);

    store->setInt("Amount", 30);
    EXPECT_EQ(store->getInt("Amount"), 30);
    EXPECT_FALSE(store->commit());
    // The failed commit adds no line, because the failure to open was already logged.
    EXPECT_EQ(linesAt(LogLevel::Error).size(), 1u);

    // Once the folder can be made, the next save writes everything kept so far.
    std::filesystem::remove(blocker);
    // Commit tries the file again, so the store gains one here without being reopened by the
    // caller.
    EXPECT_TRUE(store->commit());
    EXPECT_TRUE(store->hasFile());
    store.reset();
    EXPECT_EQ(Store::open(unreachable).getInt("Amount"), 30);
}

}  // namespace
}  // namespace th
