/*
 * Wraps std::filesystem calls in their error_code forms, so that file system errors become return
 * values and, in remove() and list(), log lines.
 */
#include "platform/services/files.h"

#include <fnmatch.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace th::files {

bool exists(const std::filesystem::path& file) {
    std::error_code ec;
    // An error, such as a parent folder that may not be searched, also reads as false.
    return std::filesystem::exists(file, ec);
}

bool remove(const std::filesystem::path& file) {
    std::error_code ec;
    // The return value is ignored because it is false for a file that was never there, which
    // counts as success here. Only ec marks a failure.
    std::filesystem::remove(file, ec);
    if (ec) {
        Log::error("Cannot delete " + file.string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::vector<std::filesystem::path> list(const std::filesystem::path& folder, std::string_view pattern) {
    std::vector<std::filesystem::path> out;
    const std::string glob(pattern);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec) {
        Log::warn("Cannot list " + folder.string() + ": " + ec.message());
        return out;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // A separate code keeps a failed type query on one entry from looking like a failed
        // listing; that entry is skipped.
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        if (fnmatch(glob.c_str(), it->path().filename().c_str(), 0) == 0) out.push_back(it->path());
    }
    if (ec) Log::warn("Listing " + folder.string() + " stopped: " + ec.message());
    // Directory order is unspecified, so sorting gives callers a stable result.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace th::files
