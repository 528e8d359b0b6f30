/*
 * Keeps saved values in a sorted in-memory map and writes changes to a kv::File in batches.
 * Setters and deletions edit entries_ and note the changed entry in dirty_, or raise
 * clearPending_. tick(), flush() and destruction lead to commit(), which turns the notes into rows
 * and drops them after a successful write. open() takes the lock file first, then settles on a
 * writable file, a snapshot or memory alone, and the flags readOnly_, retryFile_ and
 * mustFindEmpty_ carry that decision to later commits. A damaged file goes through
 * recoverDamaged(), which moves it aside before a fresh one is opened.
 */
#include "platform/store/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/store/kv_file.h"

namespace th {

// Negative waits become 0. The delay goes through setAutoCommitDelay(), so an out-of-range value
// such as 2.0 is logged and the 0.5 default stays.
Store::Store(std::filesystem::path path, StoreSettings settings) : path_(std::move(path)) {
    settings_.busyTimeoutMs = settings.busyTimeoutMs < 0 ? 0 : settings.busyTimeoutMs;
    settings_.openWaitMs = settings.openWaitMs < 0 ? 0 : settings.openWaitMs;
    setAutoCommitDelay(settings.autoCommitDelay);
}

namespace {

// In the player's words, the reason a save file cannot be used right now.
std::string reasonFor(int cause) {
    switch (static_cast<kv::Cause>(cause)) {
        case kv::Cause::Locked:
            return "the save file is locked by another program";
        case kv::Cause::DiskFull:
            return "the disk is full";
        case kv::Cause::ReadOnly:
            return "the data folder is read-only";
        case kv::Cause::Unreadable:
            return "the save file cannot be read";
        default:
            return "the save file cannot be opened";
    }
}

// Takes "<file>.lock" for this store: -1 when no lock file can be made (a folder that cannot be
// written, where nothing can be saved anyway); inUse when another store holds it.
int lockSave(const std::filesystem::path& path, bool& inUse) {
    inUse = false;
    const std::string lockPath = path.string() + ".lock";
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which
    // would hold the lock after this store closes it.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    // LOCK_NB makes flock return at once instead of waiting. The descriptor is the lock, so the
    // caller has to keep it open for as long as it uses the save.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    // errno has to be read before close(), which may overwrite it. Other flock errors leave inUse
    // false, and the store then carries on without a lock.
    inUse = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
}

// Quotes at most 20 keys to keep log lines short: 23 keys give 20 quoted names and then " and 3
// more". An empty list gives an empty string.
std::string listKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size() && i < 20; ++i) out += (i ? ", \"" : "\"") + keys[i] + "\"";
    if (keys.size() > 20) out += " and " + std::to_string(keys.size() - 20) + " more";
    return out;
}

}  // namespace

Store Store::open(const std::filesystem::path& path, StoreSettings settings) {
    if (path.empty()) {
        Log::error("store: no save file given; progress is kept in memory only");
        return Store({}, settings);
    }
    Store store(path, settings);
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Sampled before connect(), which may create the file. The answer decides below between a
    // first launch and a save that must be protected.
    const bool existed = std::filesystem::exists(path, ec);

    bool inUse = false;
    store.lockFd_ = lockSave(path, inUse);
    if (inUse) {
        std::string why;
        // commit() returns before touching the file once this is set, so values changed from here
        // on live in memory.
        store.readOnly_ = true;
        const bool read = existed && store.openSnapshot(why);
        Log::warn("store: " + path.string() + " is in use by another game (it holds " + path.string() +
                  ".lock); this one " +
                  (read ? "reads the save and never writes it" : "starts empty and never saves"));
        store.setNotice("Another game is using this save, so nothing you do here is saved.");
        return store;
    }

    // A save that is there but cannot be read now is never taken for a first launch: try again
    // for a while, then read it without writing, or leave it alone.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, settings.openWaitMs));
    std::string why;
    int cause = 0;
    // The first attempt runs before the deadline is looked at, so an openWaitMs of 0 still gives
    // one try. With 3000 there are at most about 30 sleeps between tries.
    while (!store.connect(why, cause)) {
        // Waiting is pointless when there was no file to protect, when connect() has already given
        // up on writing, or when the folder is read-only.
        if (!existed || store.readOnly_ || cause == int(kv::Cause::ReadOnly) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (store.file_) {
        if (store.hasPendingWrites()) store.commit();  // what was kept from a damaged file
        return store;
    }
    // Stops noteFailure() from logging the same trouble again, and lets the first commit that
    // succeeds log the recovery and clear the notice.
    store.failureLogged_ = true;
    if (store.readOnly_) return store;  // it said why
    if (!existed) {
        // retryFile_ lets commit() call connect() later. mustFindEmpty_ makes that connect()
        // refuse a file that already holds rows, since it would belong to someone else.
        store.retryFile_ = true;
        store.mustFindEmpty_ = true;
        Log::error("store: cannot open " + path.string() + " (" + why +
                   "); progress is kept in memory and every save tries the file again");
        store.setNotice("Your progress cannot be saved: " + reasonFor(cause) + ". The game keeps trying.");
        return store;
    }
    std::string snapshotWhy;
    if (store.openSnapshot(snapshotWhy)) {
        // Everything the file holds is in memory now, so later commits may write it again.
        store.retryFile_ = true;
        Log::error("store: cannot write " + path.string() + " (" + why +
                   "); read it as it is, and every save tries again");
        store.setNotice("Your progress cannot be saved: " + reasonFor(cause) + ". The game keeps trying.");
        return store;
    }
    // retryFile_ is still false here, so neither flag allows a later commit to open the file.
    // Writing would replace progress that was never loaded.
    store.readOnly_ = true;
    Log::error("store: cannot open " + path.string() + " (" + why + "; read-only: " + snapshotWhy +
               "); the game goes on without it and never writes it");
    store.setNotice("Your progress cannot be loaded: " + reasonFor(cause) +
                    ". This game does not save, so your progress stays as it was.");
    return store;
}

// Reads the whole file without writing it, and closes it again.
bool Store::openSnapshot(std::string& why) {
    std::unique_ptr<kv::File> file;
    kv::OpenOptions options;
    options.busyTimeoutMs = settings_.busyTimeoutMs;
    options.readOnly = true;
    kv::Result r = kv::File::open(path_, options, file);
    // Rows go into a local map first, so a failed read leaves entries_ as it was.
    Map loaded;
    kv::RowTrouble trouble;
    if (r.ok())
        r = file->load(
            [&](const kv::Row& row) {
                // The hint makes insertion cheap when rows arrive in key order. Rows in another
                // order still land in the right place.
                loaded.emplace_hint(loaded.end(), std::string(row.key),
                                    Entry{row.kind, row.intValue, std::string(row.stringValue), false});
            },
            trouble);
    // A damaged file counts as a success when some rows were readable: Damaged with readRows 5 is
    // accepted, with readRows 0 it is refused.
    if (!r.ok() && !(r.status == kv::Status::Damaged && trouble.readRows > 0)) {
        why = r.message;
        return false;
    }
    if (!r.ok())
        Log::warn("store: " + path_.string() + " is damaged (" + r.message + "); read its " +
                  std::to_string(trouble.readRows) + " sound values, lost " + listKeys(trouble.badKeys));
    // merge() keeps entries that are already present. The loaded rows are not marked dirty, so
    // reading a snapshot schedules no write.
    entries_.merge(loaded);
    return true;
}

Store Store::openInMemory(StoreSettings settings) { return Store({}, settings); }

Store::Store(Store&& other) noexcept { take(other); }

Store& Store::operator=(Store&& other) noexcept {
    if (this != &other) {
        // Has to come before take(): the pending writes of this store need its own path, file and
        // lock, which take() overwrites.
        release();
        take(other);
    }
    return *this;
}

// Expects that this store holds nothing that still needs committing or closing. Afterwards the
// other store has no path, pending writes or lock, so its destructor has nothing to save or
// unlock.
void Store::take(Store& other) noexcept {
    path_ = std::move(other.path_);
    settings_ = other.settings_;
    entries_ = std::move(other.entries_);  // node-based: the iterators in dirty_ stay valid
    dirty_ = std::move(other.dirty_);
    clearPending_ = std::exchange(other.clearPending_, false);
    pendingSeen_ = std::exchange(other.pendingSeen_, false);
    pendingSince_ = other.pendingSince_;
    lastTick_ = other.lastTick_;
    ticked_ = other.ticked_;
    retryFile_ = std::exchange(other.retryFile_, false);
    failureLogged_ = other.failureLogged_;
    fileCommits_ = other.fileCommits_;
    readOnly_ = other.readOnly_;
    mustFindEmpty_ = other.mustFindEmpty_;
    // Ownership of the descriptor moves with the exchange. A copy left behind would let the other
    // store's destructor close the lock while this one is using the save.
    lockFd_ = std::exchange(other.lockFd_, -1);
    notice_ = std::move(other.notice_);
    noticeSerial_ = other.noticeSerial_;
    file_ = std::move(other.file_);
    batch_ = std::move(other.batch_);
    // A moved-from container may hold anything valid, so the clears are needed for
    // hasPendingWrites() to be false on the other store.
    other.path_.clear();
    other.entries_.clear();
    other.dirty_.clear();
    other.batch_.clear();
}

Store::~Store() { release(); }

void Store::release() {
    if (hasPendingWrites() && !commit())
        Log::error("store: " + std::to_string(dirty_.size()) + " unsaved changes to " + path_.string() +
                   " are lost" + (readOnly_ ? " (this game does not write the save)" : ""));
    // The file is closed before the lock is given up, so another store cannot take the save while
    // this one still has it open.
    file_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

const Store::Entry* Store::find(std::string_view key) const {
    auto it = entries_.find(key);
    // A deleted key stays in the map as Missing until a commit, and readers have to see it as
    // absent.
    if (it == entries_.end() || it->second.kind == StoreKind::Missing) return nullptr;
    return &it->second;
}

std::int32_t Store::getInt(std::string_view key, std::int32_t def) const {
    const Entry* e = find(key);
    // Types are not converted: a key holding the string "5" reads as def here.
    return e && e->kind == StoreKind::Int ? e->intValue : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
    const Entry* e = find(key);
    return e && e->kind == StoreKind::String ? e->stringValue : std::string(def);
}

bool Store::hasKey(std::string_view key) const { return find(key) != nullptr; }

StoreKind Store::kind(std::string_view key) const {
    const Entry* e = find(key);
    return e ? e->kind : StoreKind::Missing;
}

std::vector<std::string> Store::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [key, e] : entries_)
        if (e.kind != StoreKind::Missing) out.push_back(key);
    return out;
}

// A new entry starts as Missing, so it differs from any real value. setInt("x", 0) on a new key is
// therefore still recorded, although intValue is already 0. Callers must then set a kind and mark
// the entry dirty.
Store::Map::iterator Store::slot(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    return it;
}

void Store::markDirty(Map::iterator it) {
    // The flag keeps an entry from being listed twice. A second copy would leave clearMarks() with
    // an iterator to an erased node when the key was deleted.
    if (it->second.dirty) return;
    it->second.dirty = true;
    dirty_.push_back(it);
}

void Store::markAllDirty() {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) markDirty(it);
}

void Store::setInt(std::string_view key, std::int32_t value) {
    auto it = slot(key);
    Entry& e = it->second;
    // Rewriting the current value schedules no commit. The comparison is with memory and not with
    // the file, so going from 1 to 2 and back to 1 still leaves the entry dirty.
    if (e.kind == StoreKind::Int && e.intValue == value) return;
    e.kind = StoreKind::Int;
    e.intValue = value;
    e.stringValue.clear();
    markDirty(it);
}

void Store::setString(std::string_view key, std::string_view value) {
    auto it = slot(key);
    Entry& e = it->second;
    if (e.kind == StoreKind::String && e.stringValue == value) return;
    e.kind = StoreKind::String;
    e.intValue = 0;
    e.stringValue.assign(value);
    markDirty(it);
}

void Store::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind == StoreKind::Missing) return;
    // The entry stays as a marker so that the next batch can carry the deletion. Erasing it here
    // would leave the row in the file and a dangling iterator in dirty_ if it was already listed.
    it->second.kind = StoreKind::Missing;
    it->second.stringValue.clear();
    markDirty(it);
}

void Store::deleteAll() {
    entries_.clear();
    // These iterators are invalid once entries_ is cleared, so they must go too. Individual
    // deletions are no longer needed because clearPending_ tells the next commit to wipe the
    // file's rows.
    dirty_.clear();
    clearPending_ = true;
}

bool Store::setAutoCommitDelay(double seconds) {
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
    // well. 0 is allowed and commits on the first tick that sees a write.
    if (!(seconds >= 0 && seconds < 1)) {
        Log::warn("store: autoCommitDelay must be at least 0 and under 1 s, not " + std::to_string(seconds) +
                  "; keeping " + std::to_string(settings_.autoCommitDelay));
        return false;
    }
    settings_.autoCommitDelay = seconds;
    return true;
}

void Store::tick(double nowSeconds) {
    lastTick_ = nowSeconds;
    ticked_ = true;
    if (!hasPendingWrites()) return;
    // The write came before the tick that first sees it, so timing from that tick never commits early.
    if (!pendingSeen_ || nowSeconds < pendingSince_) {
        // Later writes do not restart the clock, so steady writing cannot put off a commit. With a
        // delay of 0.5, a write first seen at 10.0 is committed by the first tick at 10.5 or
        // later. A clock that runs backwards restarts the wait.
        pendingSeen_ = true;
        pendingSince_ = nowSeconds;
    }
    if (nowSeconds - pendingSince_ >= settings_.autoCommitDelay) commit();
}

bool Store::flush() { return commit(); }

// Call this after the pending changes are written, or when there is no file to write. Erasing a
// map node leaves the other iterators in dirty_ valid, so the loop can go on.
void Store::clearMarks() {
    for (auto it : dirty_) {
        if (it->second.kind == StoreKind::Missing)
            entries_.erase(it);
        else
            it->second.dirty = false;
    }
    dirty_.clear();
    clearPending_ = false;
    pendingSeen_ = false;
}

void Store::buildBatch() {
    batch_.clear();
    batch_.reserve(dirty_.size());
    for (auto it : dirty_) {
        const Entry& e = it->second;
        // The fields are given by position and must follow the order of kv::Row. Deleted keys are
        // sent too, as rows of kind Missing.
        batch_.push_back({it->first, e.kind, e.intValue, e.stringValue});
    }
}

// Restarts the wait, so a failing file is not tried every frame: after a failure at 10.5 with a
// delay of 0.5, tick() tries again at 11.0. Before the first tick there is no time to count from,
// so that tick starts the wait.
void Store::noteFailure(const std::string& what, int cause) {
    // The next automatic try comes one delay after this one.
    pendingSeen_ = ticked_;
    pendingSince_ = lastTick_;
    if (readOnly_) return;  // the notice already says why nothing is saved
    setNotice("Your progress cannot be saved: " + reasonFor(cause) + ". The game keeps trying.");
    if (failureLogged_) return;
    failureLogged_ = true;
    Log::error("store: cannot save to " + path_.string() + " (" + what +
               "); the changes are kept for the next save");
}

void Store::setNotice(std::string text) {
    // Repeating the same text leaves noticeSerial_ alone, so repeated failures do not look like
    // news to whoever watches it.
    if (text == notice_) return;
    notice_ = std::move(text);
    ++noticeSerial_;
}

// Marks are dropped on success alone, so a false return leaves the changes in dirty_ for the next
// call. Memory-only stores succeed without raising fileCommits_.
bool Store::commit() {
    if (!hasPendingWrites()) return true;
    if (path_.empty()) {
        clearMarks();
        return true;
    }
    if (readOnly_) return false;
    std::string why = "the file is not open";
    int cause = 0;
    // connect() may merge rows or set aside a damaged file, so it has to finish before the batch
    // is built from dirty_.
    if (!file_ && !(retryFile_ && connect(why, cause))) {
        noteFailure(why, cause);
        return false;
    }
    buildBatch();
    kv::Result r = file_->write(clearPending_, batch_);
    if (r.status == kv::Status::Damaged) {
        // Everything is in memory, so whichever file comes next gets the whole store.
        file_.reset();
        markAllDirty();
        // No salvage here, because memory already holds the full and newest state.
        if (!recoverDamaged(r.message, why, false)) {
            noteFailure(why, cause);
            return false;
        }
        buildBatch();
        // The fresh file has no old rows to clear, hence false. This is the one repeat in a call,
        // and a further failure is reported below.
        r = file_->write(false, batch_);
    }
    if (!r.ok()) {
        noteFailure(r.message, int(r.cause));
        return false;
    }
    clearMarks();
    ++fileCommits_;
    if (failureLogged_) {
        failureLogged_ = false;
        Log::info("store: saved to " + path_.string() + " again");
        // Matches the opening words used by open() and noteFailure(), so changing that wording
        // means changing this test. Notices about a damaged save begin differently and stay up.
        if (notice_.starts_with("Your progress cannot be saved")) setNotice("");
    }
    return true;
}

// Values read from a damaged file join the store unless the store has changed them since.
void Store::adoptSalvage(Map& salvaged) {
    for (auto& [key, e] : salvaged) {
        // try_emplace leaves an existing entry untouched, and a deletion marker counts as
        // existing, so a deleted key does not come back. Added rows are marked dirty because the
        // fresh file lacks them.
        auto [it, added] = entries_.try_emplace(key, std::move(e));
        if (added) markDirty(it);
    }
}

bool Store::recoverDamaged(const std::string& reason, std::string& why, bool salvage) {
    Map salvaged;
    kv::RowTrouble trouble;
    // Reading has to happen before moveAside(), while the damaged file is still at path_.
    if (salvage)
        kv::File::salvage(
            path_,
            [&](const kv::Row& row) {
                salvaged.emplace(std::string(row.key),
                                 Entry{row.kind, row.intValue, std::string(row.stringValue), false});
            },
            trouble);
    std::string error;
    const std::filesystem::path aside = kv::moveAside(path_, error);
    if (aside.empty()) {
        retryFile_ = false;  // leave the player's file alone from now on
        readOnly_ = true;
        why = "it is damaged (" + reason + ") and could not be moved aside (" + error + ")";
        Log::error("store: " + path_.string() + " " + why + "; this game does not save");
        // The rows that could be read remain usable in memory even though nothing will be saved.
        adoptSalvage(salvaged);
        setNotice("Your save is damaged and cannot be mended here, so nothing you do is saved.");
        return false;
    }
    Log::warn("store: " + path_.string() + " is damaged (" + reason + "); moved it to " + aside.string() +
              " and started a fresh one" +
              (salvage ? " with its " + std::to_string(salvaged.size()) + " sound values" : std::string()));
    if (salvage) {
        // What the file recorded against what could be read says how much is gone.
        const std::int64_t bad = std::int64_t(trouble.badKeys.size());
        // With 100 rows expected, 90 read and 4 bad, 6 are unread and the notice reports 10. A
        // negative expectedRows means the count is unknown, and the maximum then turns the result
        // into 0.
        const std::int64_t unread = std::max<std::int64_t>(0, trouble.expectedRows - trouble.readRows - bad);
        if (bad > 0)
            Log::warn("store: lost " + std::to_string(bad) + " damaged values: " + listKeys(trouble.badKeys));
        if (unread > 0)
            Log::warn("store: lost " + std::to_string(unread) + " values that could not be read at all");
        if (bad + unread > 0) {
            setNotice("Your save was damaged: " + std::to_string(bad + unread) +
                      " saved values could not be recovered. The damaged file is kept beside it.");
        } else if (trouble.expectedRows < 0 && salvaged.empty()) {
            setNotice(
                "Your save could not be used, so a new game has started. The old file is kept beside it.");
        } else if (trouble.expectedRows < 0) {
            Log::warn(
                "store: the damaged file does not say how many values it held; the rest of them are lost");
            setNotice(
                "Your save was damaged: some saved values may be lost. The damaged file is kept beside it.");
        }
    }
    std::unique_ptr<kv::File> fresh;
    kv::OpenOptions options;
    options.busyTimeoutMs = settings_.busyTimeoutMs;
    const kv::Result r = kv::File::open(path_, options, fresh);
    // Done before the result is checked, so the salvaged values survive in memory even when no
    // fresh file can be opened.
    adoptSalvage(salvaged);
    if (!r.ok()) {
        why = "a fresh file cannot be started: " + r.message;
        return false;
    }
    file_ = std::move(fresh);
    return true;
}

// Publishes file_ and the loaded rows after the checks have passed. On an ordinary failure both
// stay as they were and the caller may try again.
bool Store::connect(std::string& why, int& cause) {
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) {
        why = "cannot create its folder: " + ec.message();
        cause = int(kv::Cause::Other);
        return false;
    }
    std::unique_ptr<kv::File> file;
    kv::OpenOptions options;
    options.busyTimeoutMs = settings_.busyTimeoutMs;
    kv::Result r = kv::File::open(path_, options, file);
    Map loaded;
    kv::RowTrouble trouble;
    if (r.ok()) {
        r = file->load(
            [&](const kv::Row& row) {
                Entry e{row.kind, row.intValue, std::string(row.stringValue), false};
                loaded.emplace_hint(loaded.end(), std::string(row.key), std::move(e));
            },
            trouble);
    }
    if (!trouble.clamped.empty())
        Log::warn("store: " + std::to_string(trouble.clamped.size()) +
                  " stored integers are outside 32 bits and read as the nearest limit: " +
                  listKeys(trouble.clamped));
    if (r.status == kv::Status::Damaged) {
        // The handle is closed first because recoverDamaged() moves this file away and opens a new
        // one at the same path.
        file.reset();
        return recoverDamaged(r.message, why, true);
    }
    if (!r.ok()) {
        why = r.message;
        cause = int(r.cause);
        return false;
    }
    if (mustFindEmpty_ && !loaded.empty()) {
        // The file was missing when this store began: a save found there now is another game's.
        retryFile_ = false;
        readOnly_ = true;
        why = "a save appeared there since the game started";
        Log::error("store: " + path_.string() +
                   " now holds a save this game did not write; leaving it alone");
        setNotice("Your progress cannot be saved: another save appeared in the data folder.");
        return false;
    }
    // From now on the rows in the file are this store's own, so a later reconnect must not refuse
    // them.
    mustFindEmpty_ = false;
    // Writes made while the file was out of reach win over what it holds; a pending delete-all
    // discards it.
    if (!clearPending_) entries_.merge(loaded);
    file_ = std::move(file);
    return true;
}

}  // namespace th
