// Damaged save files: never read as good, moved aside as found, every sound row kept, the loss
// logged and told to the player.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "tests/platform/store/store_test_util.h"

namespace th {
namespace {

namespace fs = std::filesystem;
using testing::execOn;
using testing::readBytes;
using testing::rowsInFile;
using testing::writeBytes;

// With the "Amount" row this makes 401 rows in a real save, the total that the kept rows are
// counted against.
constexpr int kKeys = 400;

// The random flip test cuts off the first three characters to get the number back, so the prefix
// must keep that length.
std::string keyOf(int i) { return "key" + std::to_string(i); }
// Every value differs, so a value read back under the wrong key or changed shows.
std::string valueOf(int i) {
    // For 137 this gives "137:" and 300 times 'h', since 137 % 26 is 7.
    return std::to_string(i) + ":" + std::string(300, static_cast<char>('a' + i % 26));
}

// A save of the game's own making with enough rows to span many pages.
void writeRealSave(const fs::path& file) {
    // The store closes on return, which brings its log into the main file, so callers can damage
    // that file directly.
    Store store = Store::open(file);
    for (int i = 0; i < kKeys; ++i) store.setString(keyOf(i), valueOf(i));
    store.setInt("Amount", 120);
    ASSERT_TRUE(store.commit());
}

void overwrite(const fs::path& file, std::streamoff at, const std::string& bytes) {
    // Opening with both in and out keeps the existing bytes; out alone would empty the file.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(at);
    io << bytes;
}

// Flips one bit inside the stored text of one value.
void flipInsideAValue(const fs::path& file) {
    writeRealSave(file);
    const std::string bytes = readBytes(file);
    // The colon and the letters keep the search from stopping at the key, which also contains 137.
    const auto at = bytes.find("137:" + std::string(20, static_cast<char>('a' + 137 % 26)));
    ASSERT_NE(at, std::string::npos);
    // Offset 10 lies past the four characters of "137:", so an 'h' (0x68) becomes an 'l' (0x6C).
    // The text stays valid and its length is the same, so only a check on the value can tell.
    overwrite(file, static_cast<std::streamoff>(at + 10),
              std::string(1, static_cast<char>(bytes[at + 10] ^ 0x04)));
}

// How much of the save has to survive. Some means at least one row but not all, for damage where
// the exact number depends on how the rows lie on the pages.
enum class Kept { None, Some, AllButOne, All };

// One case of the table below. The function gets a path in an empty folder and has to make the
// file itself; being a plain function pointer, it allows only lambdas without captures.
struct Damage {
    const char* name;
    void (*damage)(const fs::path&);
    Kept kept;
};

const Damage kDamages[] = {
    {"truncated",
     [](const fs::path& f) {
         writeRealSave(f);
         // Rows on pages in the first half can still be found, hence Some.
         fs::resize_file(f, fs::file_size(f) / 2);
     },
     Kept::Some},
    {"garbage",
     [](const fs::path& f) {
         std::string bytes(8192, '\0');
         // A fixed pattern that starts 7, 138, 13, so each run tests the same bytes.
         for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
         writeBytes(f, bytes);
         // Has to move along with the main file, unchanged; the test checks this case by name.
         writeBytes(f.string() + "-wal", "not a log");
     },
     Kept::None},
    {"text", [](const fs::path& f) { writeBytes(f, "Amount=120\nSound=1\n"); }, Kept::None},
    {"damaged page header",
     [](const fs::path& f) {
         writeRealSave(f);
         // Byte 12288 starts the fourth page when pages are 4096 bytes. The 64 bytes cover that
         // page's header, so its rows cannot be reached in the normal way while other pages stay
         // readable.
         overwrite(f, std::streamoff{4096} * 3,
                   std::string(64, '\xA5'));  // a page in the middle of the table
     },
     Kept::Some},
    {"header byte 47 (schema format)",
     [](const fs::path& f) {
         writeRealSave(f);
         // The low byte of SQLite's four-byte schema format number. SQLite knows formats 1 to 4
         // and refuses 9, so not a single row is expected back although the rows themselves are
         // untouched.
         overwrite(f, 47, "\x09");
     },
     Kept::None},
    {"a bit flipped inside a value", flipInsideAValue, Kept::AllButOne},
    {"a row gone without a trace",
     [](const fs::path& f) {
         writeRealSave(f);
         // To SQLite the file is sound after this, so the loss can only show against something
         // stored besides the row itself.
         execOn(f, "DELETE FROM kv WHERE key = 'key7'");
     },
     Kept::AllButOne},
    {"another program's kv table", [](const fs::path& f) { execOn(f, "CREATE TABLE kv(a, b)"); }, Kept::None},
    {"kv is a view",
     [](const fs::path& f) {
         // The view yields a row that looks like a saved Amount of 5, yet it must not be taken for
         // one.
         execOn(f,
                "CREATE TABLE t(x); CREATE VIEW kv AS SELECT 'Amount' AS key, 1 AS kind, 5 AS ival, NULL AS "
                "sval");
     },
     Kept::None},
    {"a trigger that refuses writes (a later version's file)",
     [](const fs::path& f) {
         writeRealSave(f);
         // Every row can be read but none updated. The file is still set aside and its rows
         // carried over, and as nothing is lost the player gets no notice.
         execOn(f, "CREATE TRIGGER frozen BEFORE UPDATE ON kv BEGIN SELECT RAISE(ABORT, 'read only'); END");
     },
     Kept::All},
};

// The tests read the log as a result, so it starts empty. Folders are made per test or per case
// instead of here, because some tests need a new one for each round.
class StoreDamage : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Log::setEcho(true); }

    static std::string warnings() {
        std::string out;
        for (const LogLine& l : Log::lines())
            if (l.level == LogLevel::Warning) out += l.text + "\n";
        return out;
    }
    static bool anyError() {
        for (const LogLine& l : Log::lines())
            if (l.level == LogLevel::Error) return true;
        return false;
    }
};

TEST_F(StoreDamage, EveryKindOfDamageIsSetAsideAndTheSoundRowsKept) {
    for (const Damage& c : kDamages) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so exactly one set-aside file can be expected at the end.
        testing::ScratchDir dir;
        const fs::path file = dir / "save.db";
        c.damage(file);
        // Has to be read before the store opens, because opening moves the file away.
        const std::string original = readBytes(file);
        Log::clear();

        std::vector<std::string> keys;
        std::string notice;
        {
            Store store = Store::open(file);
            EXPECT_TRUE(store.hasFile());
            EXPECT_FALSE(store.readOnly());
            // Taken before "fresh" is added, which is why the reopened store must have one key
            // more.
            keys = store.keys();
            notice = store.notice();
            // What is kept is what was stored, under its own key.
            for (int i = 0; i < kKeys; ++i) {
                if (store.hasKey(keyOf(i))) {
                    ASSERT_EQ(store.getString(keyOf(i)), valueOf(i)) << keyOf(i);
                }
            }
            // No commit follows, so closing the store has to save this; the reopened store below
            // reads it back.
            store.setInt("fresh", 1);
        }
        // 400 numbered keys and "Amount", so AllButOne expects 400.
        const std::size_t all = kKeys + 1;
        switch (c.kept) {
            case Kept::None:
                EXPECT_TRUE(keys.empty()) << keys.size();
                break;
            case Kept::Some:
                EXPECT_TRUE(!keys.empty() && keys.size() < all) << keys.size();
                break;
            case Kept::AllButOne:
                EXPECT_EQ(keys.size(), all - 1);
                break;
            case Kept::All:
                EXPECT_EQ(keys.size(), all);
                break;
        }

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            // Set-aside companions share the prefix, so they are left out to count main files
            // alone.
            if (name.starts_with("save.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(readBytes(aside[0]) == original) << "the moved file was changed";
        if (std::string(c.name) == "garbage") {
            EXPECT_EQ(readBytes(aside[0].string() + "-wal"), "not a log");
        }

        const std::string logged = warnings();
        // The space after the path matters: the set-aside file's path begins with the same text,
        // so without it that name alone would satisfy the check.
        EXPECT_NE(logged.find(file.string() + " "), std::string::npos) << logged;
        EXPECT_NE(logged.find(aside[0].string()), std::string::npos) << logged;
        // The word must appear exactly when some rows came over and others did not. With None and
        // All it has to be absent.
        EXPECT_EQ(logged.find("lost") != std::string::npos, c.kept == Kept::Some || c.kept == Kept::AllButOne)
            << logged;
        if (c.kept == Kept::AllButOne && std::string(c.name).starts_with("a bit")) {
            EXPECT_NE(logged.find("\"key137\""), std::string::npos) << "the lost key is named: " << logged;
        }
        // Damage that was dealt with is a warning, not an error.
        EXPECT_FALSE(anyError());
        // The player hears of it whenever something is gone.
        EXPECT_EQ(notice.empty(), c.kept == Kept::All) << notice;

        // The fresh file holds what was kept, and is sound.
        Log::clear();
        Store again = Store::open(file);
        EXPECT_EQ(again.keys().size(), keys.size() + 1);
        EXPECT_EQ(again.getInt("fresh"), 1);
        EXPECT_TRUE(warnings().empty()) << warnings();
    }
}

// One bit flipped anywhere in the file, at seeded random places: every value the store hands out is
// the one that was saved, and whatever it does not hand out is logged as lost.
TEST_F(StoreDamage, ARandomBitFlipNeverReadsAsAChangedValue) {
    testing::ScratchDir dir;
    const fs::path file = dir / "save.db";
    writeRealSave(file);
    const std::string original = readBytes(file);
    // Differs from run to run; a failure prints it, and putting that number here repeats the run.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int damaged = 0;
    for (int trial = 0; trial < 150; ++trial) {
        // Starts from the undamaged bytes each time, so flips do not add up over the trials.
        std::string bytes = original;
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(random)));
        // Clears what the last trial left, such as set-aside files, so that only the new bytes are
        // opened.
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        writeBytes(file, bytes);
        Log::clear();
        SCOPED_TRACE("byte " + std::to_string(at));
        Store store = Store::open(file);
        for (const std::string& key : store.keys()) {
            if (key == "Amount") {
                ASSERT_EQ(store.getInt(key), 120);
            } else {
                // Catches a flip inside a key that makes a new name, such as "kex7" from "key7". A
                // flipped digit, "key6" from "key7", passes here but fails on the value, which
                // still starts with "7:".
                ASSERT_TRUE(key.starts_with("key")) << key;
                ASSERT_EQ(store.getString(key), valueOf(std::stoi(key.substr(3)))) << key;
            }
        }
        // A flip may land where it costs no row, so a loss is not required; it only must not go
        // unreported.
        if (store.keys().size() < kKeys + 1) {
            ++damaged;
            ASSERT_NE(warnings().find(" is damaged"), std::string::npos) << "a loss without a word";
            ASSERT_FALSE(store.notice().empty());
        }
    }
    std::cout << damaged << " of 150 flips lost values, every one of them logged\n";
}

TEST_F(StoreDamage, AFileOfAnEarlierBuildGetsChecksumsAndKeepsItsValues) {
    testing::ScratchDir dir;
    const fs::path file = dir / "save.db";
    // The table has the four data columns and no checksums. Opening it has to add them without
    // treating their absence as damage, so no notice and no log line may follow.
    execOn(
        file,
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, sval TEXT) WITHOUT ROWID;"
        "INSERT INTO kv VALUES('Amount', 1, 120, NULL), ('Email Body0', 2, NULL, 'Ann/Hi/Come over');");
    {
        Store store = Store::open(file);
        EXPECT_EQ(store.getInt("Amount"), 120);
        EXPECT_EQ(store.getString("Email Body0"), "Ann/Hi/Come over");
        EXPECT_TRUE(store.notice().empty());
    }
    EXPECT_TRUE(Log::lines().empty());
    // From now on a change behind the game's back shows.
    execOn(file, "UPDATE kv SET ival = 999999 WHERE key = 'Amount'");
    // The update changed the number but not its checksum, so the row no longer fits and is
    // dropped, while the other row stays.
    Store store = Store::open(file);
    EXPECT_FALSE(store.hasKey("Amount"));
    EXPECT_EQ(store.getString("Email Body0"), "Ann/Hi/Come over");
    EXPECT_NE(warnings().find("\"Amount\""), std::string::npos) << warnings();
}

TEST_F(StoreDamage, IntegersBeyond32BitsAreClampedWithALogLine) {
    testing::ScratchDir dir;
    const fs::path file = dir / "save.db";
    execOn(
        file,
        "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, sval TEXT) WITHOUT ROWID;"
        "INSERT INTO kv VALUES('big', 1, 4294967301, NULL), ('small', 1, -9000000000, NULL), ('ok', 1, 7, "
        "NULL)");
    Store store = Store::open(file);
    // 4294967301 is 2^32 + 5, so cutting it to 32 bits would give a believable 5.
    EXPECT_EQ(store.getInt("big"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(store.getInt("small"), -2147483647 - 1);
    EXPECT_EQ(store.getInt("ok"), 7);
    const std::string logged = warnings();
    EXPECT_NE(logged.find("\"big\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"small\""), std::string::npos) << logged;
}

// Companion files that are not the save's own: a log older than the file, a rollback journal.
TEST_F(StoreDamage, ForeignCompanionFilesAreSetAsideUnread) {
    // The suffix names the companion beside the save, and the tag is how its set-aside name goes
    // on after the save's name, before a part that varies.
    struct Case {
        const char* name;
        const char* suffix;
        const char* tag;
    };
    const Case cases[] = {{"stale log", "-wal", "-wal.stale-"},
                          {"foreign journal", "-journal", "-journal.foreign-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        const fs::path file = dir / "save.db";
        std::string stale;
        {
            Store store = Store::open(file);
            store.setInt("Amount", 10);
            ASSERT_TRUE(store.commit());
            // Must be read while the store is open, since closing removes the log.
            stale = readBytes(file.string() + "-wal");  // the log as it was after the first commit
            // From here the file moves ahead of the copied log, which still holds 10.
            store.setInt("Amount", 20);
            store.setInt("TotalTaskDoneMy House-1", 5);
        }
        ASSERT_FALSE(fs::exists(file.string() + "-wal"));  // closing checkpointed it
        // The length 20 is given because the literal holds zero bytes, at which the string would
        // otherwise end; the filler brings it to 512 bytes.
        if (std::string(c.suffix) == "-journal") {
            // A hot journal's header (of a file of 5 pages), as another program's crash leaves it.
            stale = std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7\0\0\0\0\0\0\0\x2a\0\0\0\x05", 20) +
                    std::string(492, '\x5a');
        }
        // Written only after the store has closed, so it lies beside a complete file that does not
        // need it.
        writeBytes(file.string() + c.suffix, stale);
        Log::clear();

        Store store = Store::open(file);
        // Getting 10 here would mean the old log had been replayed over the newer value.
        EXPECT_EQ(store.getInt("Amount"), 20);
        EXPECT_EQ(store.getInt("TotalTaskDoneMy House-1"), 5);
        const std::string logged = warnings();
        EXPECT_NE(logged.find(file.string() + c.tag), std::string::npos) << logged;
        // The end of the set-aside name is not fixed, so the file is found by its prefix, and its
        // bytes must equal what was planted.
        bool keptAside = false;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            keptAside |= entry.path().filename().string().starts_with(std::string("save.db") + c.tag) &&
                         readBytes(entry.path()) == stale;
        EXPECT_TRUE(keptAside);
    }
}

}  // namespace
}  // namespace th
