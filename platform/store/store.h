#pragma once
// The saved key-value store: 32-bit signed ints and strings under string keys. The whole store is
// held in memory (reads never touch the file); writes are marked pending and a commit writes all of
// them to the save file in one transaction. Main thread only; one Store per file.
//
// The save file is an SQLite database with the table
//   kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, sval TEXT, crc INTEGER) WITHOUT ROWID
// where kind 1 is an int (in ival) and kind 2 a string (in sval), and crc is the row's CRC-32;
// `sqlite3 FILE 'select * from kv'` reads it. kv_meta records the number of rows and the header's
// user_version counts commits, so a lost row or a stale log shows at open. It runs in WAL mode with
// synchronous=FULL, so a commit that has returned survives a killed process and a power cut.
//
// One game at a time holds a save: "<file>.lock" beside it is locked (flock) while a store has it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace th {

namespace kv {
class File;
struct Row;
}  // namespace kv

enum class StoreKind { Missing, Int, String };

struct StoreSettings {
    // Seconds from the first pending write until tick() commits it; at least 0 and under 1.
    double autoCommitDelay = 0.5;
    // How long a commit waits for another process holding the file's write lock.
    int busyTimeoutMs = 100;
    // How long opening keeps trying a save file that exists but cannot be read right now (locked,
    // an I/O error) before the game goes on without it.
    int openWaitMs = 3000;
};

class Store {
public:
    // Opens the save file at path, creating it and its parent folders when missing.
    // - A damaged file, or one that is not a save file, is moved aside next to itself (with a
    //   logged warning naming both paths); every row that is still sound is kept, and what was lost
    //   is logged.
    // - A file that exists but cannot be read right now is tried again for openWaitMs; then it is
    //   read without writing (a read-only folder: the store loads it and later commits try again)
    //   or, when it cannot be read at all, left alone: the store starts empty and never writes it.
    // - A save held by another store (another game on the same folder) is read and never written.
    // - When the file is missing and cannot be made, the store works in memory and every commit
    //   tries again, as long as no other save has appeared there.
    // Each of these sets notice().
    static Store open(const std::filesystem::path& path, StoreSettings settings = {});
    // A store that never touches a file (for tests): a commit just clears the pending marks.
    static Store openInMemory(StoreSettings settings = {});

    Store(Store&& other) noexcept;
    Store& operator=(Store&& other) noexcept;  // commits this store's pending writes first
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();  // commits what is pending

    // A missing key, or one holding the other type, reads as def.
    std::int32_t getInt(std::string_view key, std::int32_t def = 0) const;
    std::string getString(std::string_view key, std::string_view def = "") const;
    bool hasKey(std::string_view key) const;
    StoreKind kind(std::string_view key) const;
    std::vector<std::string> keys() const;  // sorted bytewise

    // A write replaces the key's value and its type.
    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes every pending change in one transaction. On failure (disk full, read-only, locked)
    // the failure is logged once and the changes stay pending for the next commit; returns false.
    bool commit();
    // Called every frame: commits once a write has been pending for autoCommitDelay seconds.
    void tick(double nowSeconds);
    // Commits now; for quitting and the app going to the background.
    bool flush();

    bool hasPendingWrites() const { return !dirty_.empty() || clearPending_; }
    // Rejects (with a warning) a delay outside [0, 1) and keeps the current one.
    bool setAutoCommitDelay(double seconds);
    double autoCommitDelay() const { return settings_.autoCommitDelay; }
    const std::filesystem::path& path() const { return path_; }  // empty in memory
    bool hasFile() const { return file_ != nullptr; }            // the save file is open
    // How many commits have written the save file, so a host that copies the file on to slower
    // storage (a browser's) knows when there is something new to copy.
    std::uint64_t fileCommits() const { return fileCommits_; }
    // This store never writes its file (it could not be read, or another game holds it).
    bool readOnly() const { return readOnly_; }
    // What the player should be told about their save, or "" when all is well. noticeSerial()
    // changes whenever the notice does.
    const std::string& notice() const { return notice_; }
    std::uint32_t noticeSerial() const { return noticeSerial_; }

private:
    struct Entry {
        StoreKind kind = StoreKind::Missing;  // Missing: deleted, awaiting commit
        std::int32_t intValue = 0;
        std::string stringValue;
        bool dirty = false;
    };
    using Map = std::map<std::string, Entry, std::less<>>;

    Store(std::filesystem::path path, StoreSettings settings);
    const Entry* find(std::string_view key) const;
    Map::iterator slot(std::string_view key);
    void markDirty(Map::iterator it);
    void markAllDirty();
    void clearMarks();
    void take(Store& other) noexcept;
    bool connect(std::string& why, int& cause);
    bool recoverDamaged(const std::string& reason, std::string& why, bool salvage);
    bool openSnapshot(std::string& why);
    void adoptSalvage(Map& salvaged);
    void noteFailure(const std::string& what, int cause);
    void setNotice(std::string text);
    void buildBatch();
    void release();

    std::filesystem::path path_;
    StoreSettings settings_;
    Map entries_;
    std::vector<Map::iterator> dirty_;  // entries changed since the last commit
    bool clearPending_ = false;         // deleteAll since the last commit
    bool pendingSeen_ = false;          // tick has seen the pending writes, at pendingSince_
    double pendingSince_ = 0;
    double lastTick_ = 0;  // the time given to the last tick, if ticked_
    bool ticked_ = false;
    bool retryFile_ = false;  // commits may (re)open the file
    bool failureLogged_ = false;
    std::uint64_t fileCommits_ = 0;
    bool readOnly_ = false;
    bool mustFindEmpty_ = false;  // the file was missing at open: a save found later is not ours
    int lockFd_ = -1;
    std::string notice_;
    std::uint32_t noticeSerial_ = 0;
    std::unique_ptr<kv::File> file_;
    std::vector<kv::Row> batch_;
};

}  // namespace th
