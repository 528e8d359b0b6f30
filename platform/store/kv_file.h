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

#include "platform/store/store.h"

namespace th::kv {

enum class Status {
    Ok,
    Damaged,  // the file is damaged or not ours: move it aside and start a fresh one
    Failed,   // anything else (cannot open, disk full, locked, read-only): try again later
};

struct Result {
    Status status = Status::Ok;
    std::string message;
    bool ok() const { return status == Status::Ok; }
};

// One value, or in a batch a change; kind Missing in a change deletes the key.
struct Row {
    std::string_view key;
    StoreKind kind = StoreKind::Missing;
    std::int32_t intValue = 0;
    std::string_view stringValue;
};

class File {
public:
    // Opens or creates the file (its folder must exist) and checks it is a sound store file.
    static Result open(const std::filesystem::path& path, int busyTimeoutMs, std::unique_ptr<File>& out);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Calls each for every stored value in ascending key order (bytewise).
    Result load(const std::function<void(const Row&)>& each);
    // Deletes every row first when clearFirst, then applies changes, all in one durable transaction:
    // on any failure nothing of the batch is in the file.
    Result write(bool clearFirst, std::span<const Row> changes);

private:
    struct Impl;
    explicit File(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Renames a damaged file and its companion files to "<path>.damaged-<unix time>" (plus a number if
// that is taken). Returns the new path, or an empty path with error set.
std::filesystem::path moveAside(const std::filesystem::path& path, std::string& error);

}  // namespace th::kv
