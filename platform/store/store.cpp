#include "platform/store/store.h"

#include <system_error>
#include <utility>

#include "platform/core/log.h"
#include "platform/store/kv_file.h"

namespace th {

Store::Store(std::filesystem::path path, StoreSettings settings) : path_(std::move(path)) {
    settings_.busyTimeoutMs = settings.busyTimeoutMs < 0 ? 0 : settings.busyTimeoutMs;
    setAutoCommitDelay(settings.autoCommitDelay);
}

Store Store::open(const std::filesystem::path& path, StoreSettings settings) {
    if (path.empty()) {
        Log::error("store: no save file given; progress is kept in memory only");
        return Store({}, settings);
    }
    Store store(path, settings);
    store.retryFile_ = true;
    std::string why;
    if (!store.connect(why)) {
        store.failureLogged_ = true;
        Log::error("store: cannot open " + path.string() + " (" + why +
                   "); progress is kept in memory and every save tries the file again");
    }
    return store;
}

Store Store::openInMemory(StoreSettings settings) { return Store({}, settings); }

Store::Store(Store&& other) noexcept { take(other); }

Store& Store::operator=(Store&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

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
    file_ = std::move(other.file_);
    batch_ = std::move(other.batch_);
    other.path_.clear();
    other.entries_.clear();
    other.dirty_.clear();
    other.batch_.clear();
}

Store::~Store() { release(); }

void Store::release() {
    if (hasPendingWrites() && !commit())
        Log::error("store: " + std::to_string(dirty_.size()) + " unsaved changes to " + path_.string() +
                   " are lost");
    file_.reset();
}

const Store::Entry* Store::find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind == StoreKind::Missing) return nullptr;
    return &it->second;
}

std::int32_t Store::getInt(std::string_view key, std::int32_t def) const {
    const Entry* e = find(key);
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

Store::Map::iterator Store::slot(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    return it;
}

void Store::markDirty(Map::iterator it) {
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
    it->second.kind = StoreKind::Missing;
    it->second.stringValue.clear();
    markDirty(it);
}

void Store::deleteAll() {
    entries_.clear();
    dirty_.clear();
    clearPending_ = true;
}

bool Store::setAutoCommitDelay(double seconds) {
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
        pendingSeen_ = true;
        pendingSince_ = nowSeconds;
    }
    if (nowSeconds - pendingSince_ >= settings_.autoCommitDelay) commit();
}

bool Store::flush() { return commit(); }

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
        batch_.push_back({it->first, e.kind, e.intValue, e.stringValue});
    }
}

void Store::noteFailure(const std::string& what) {
    // The next automatic try comes one delay after this one.
    pendingSeen_ = ticked_;
    pendingSince_ = lastTick_;
    if (failureLogged_) return;
    failureLogged_ = true;
    Log::error("store: cannot save to " + path_.string() + " (" + what +
               "); the changes are kept for the next save");
}

bool Store::commit() {
    if (!hasPendingWrites()) return true;
    if (path_.empty()) {
        clearMarks();
        return true;
    }
    std::string why = "the file is not open";
    if (!file_ && !(retryFile_ && connect(why))) {
        noteFailure(why);
        return false;
    }
    buildBatch();
    kv::Result r = file_->write(clearPending_, batch_);
    if (r.status == kv::Status::Damaged) {
        // Everything is in memory, so whichever file comes next gets the whole store.
        file_.reset();
        markAllDirty();
        if (!recoverDamaged(r.message, why)) {
            noteFailure(why);
            return false;
        }
        buildBatch();
        r = file_->write(false, batch_);
    }
    if (!r.ok()) {
        noteFailure(r.message);
        return false;
    }
    clearMarks();
    ++fileCommits_;
    if (failureLogged_) {
        failureLogged_ = false;
        Log::info("store: saved to " + path_.string() + " again");
    }
    return true;
}

bool Store::recoverDamaged(const std::string& reason, std::string& why) {
    std::string error;
    const std::filesystem::path aside = kv::moveAside(path_, error);
    if (aside.empty()) {
        retryFile_ = false;  // leave the player's file alone from now on
        why = "it is damaged (" + reason + ") and could not be moved aside (" + error + ")";
        return false;
    }
    Log::warn("store: " + path_.string() + " is damaged (" + reason + "); moved it to " + aside.string() +
              " and started a fresh one");
    std::unique_ptr<kv::File> fresh;
    const kv::Result r = kv::File::open(path_, settings_.busyTimeoutMs, fresh);
    if (!r.ok()) {
        why = "a fresh file cannot be started: " + r.message;
        return false;
    }
    file_ = std::move(fresh);
    return true;
}

bool Store::connect(std::string& why) {
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) {
        why = "cannot create its folder: " + ec.message();
        return false;
    }
    std::unique_ptr<kv::File> file;
    kv::Result r = kv::File::open(path_, settings_.busyTimeoutMs, file);
    Map loaded;
    if (r.ok()) {
        r = file->load([&](const kv::Row& row) {
            Entry e{row.kind, row.intValue, std::string(row.stringValue), false};
            loaded.emplace_hint(loaded.end(), std::string(row.key), std::move(e));
        });
    }
    if (r.status == kv::Status::Damaged) {
        file.reset();
        return recoverDamaged(r.message, why);  // the fresh file is empty: nothing to load
    }
    if (!r.ok()) {
        why = r.message;
        return false;
    }
    // Writes made while the file was out of reach win over what it holds; a pending delete-all
    // discards it.
    if (!clearPending_) entries_.merge(loaded);
    file_ = std::move(file);
    return true;
}

}  // namespace th
