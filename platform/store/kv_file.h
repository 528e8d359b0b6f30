#pragma once
// The store's file backend: one table of typed values by key, read whole at open and changed in
// all-or-nothing batches. kv_file_sqlite.cpp implements it; another platform's backend is another
// implementation of this header. Only the store uses it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/store.h"

namespace th::kv {

enum class Status {
    Ok,
    Damaged,  // the file is damaged or not ours: keep what is sound, move it aside, start a fresh one
    Failed,   // anything else (cannot open, disk full, locked, read-only): try again later
};

// Why a failed file could not be used, in terms a player can be told.
enum class Cause { Other, Locked, DiskFull, ReadOnly, Unreadable };

struct Result {
    Status status = Status::Ok;
    std::string message;
    Cause cause = Cause::Other;
    bool ok() const { return status == Status::Ok; }
};

// One value, or in a batch a change; kind Missing in a change deletes the key.
struct Row {
    std::string_view key;
    StoreKind kind = StoreKind::Missing;
    std::int32_t intValue = 0;
    std::string_view stringValue;
};

// What load or salvage found wrong with single rows: the rows themselves are left out.
struct RowTrouble {
    std::vector<std::string> badKeys;  // rows whose checksum does not match, or of an unusable shape
    std::vector<std::string> clamped;  // integers outside 32 bits, read as the nearest limit
    std::int64_t expectedRows = -1;    // what the file says it holds, -1 when it does not say
    std::int64_t readRows = 0;         // sound rows handed out
};

struct OpenOptions {
    int busyTimeoutMs = 100;
    bool readOnly = false;  // only read; never creates, converts or writes the file
};

class File {
public:
    // Opens or creates the file (its folder must exist) and checks it is a sound store file.
    static Result open(const std::filesystem::path& path, const OpenOptions& options,
                       std::unique_ptr<File>& out);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Calls each for every sound stored value in ascending key order (bytewise). Rows that fail
    // their checksum, or fewer rows than the file recorded, make it Damaged (after handing out the
    // sound ones); out-of-range integers are clamped and listed.
    Result load(const std::function<void(const Row&)>& each, RowTrouble& trouble);
    // Deletes every row first when clearFirst, then applies changes, all in one durable transaction:
    // on any failure nothing of the batch is in the file. The row count is recorded with it, so a
    // lost row shows at the next open.
    Result write(bool clearFirst, std::span<const Row> changes);

    // Reads what can still be read from a damaged file, without changing it: every row that passes
    // its checksum, from both ends of the table past a damaged page.
    static void salvage(const std::filesystem::path& path, const std::function<void(const Row&)>& each,
                        RowTrouble& trouble);

    struct Impl;  // the backend's own; public only for its helpers

private:
    explicit File(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Renames a damaged file and its companion files to "<path>.damaged-<unix time>" (plus a number if
// that is taken). Returns the new path, or an empty path with error set.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error);

}  // namespace th::kv
