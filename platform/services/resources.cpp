/*
 * Resolves resource names to existing files under an ordered, process-wide list of root folders.
 * setRoots() replaces that list, and until it has been called each lookup comes back empty.
 * findQuiet() does the search, and find() wraps it to log why nothing was returned.
 */
#include "platform/services/resources.h"

#include <string>
#include <system_error>

#include "platform/core/log.h"

namespace th {
namespace {
std::vector<std::filesystem::path>& rootList() {
    static std::vector<std::filesystem::path> list;
    return list;
}

// Resource paths come from scene files: they must stay inside the resources folder.
bool isSafeRelative(std::string_view path) {
    if (path.empty()) return false;
    const std::filesystem::path p{std::string(path)};
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    // Whole path components are compared, so "a..b" passes, while "Sounds/../Click" is refused
    // even though it would stay inside the folder.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}
}  // namespace

void Resources::setRoots(std::vector<std::filesystem::path> roots) { rootList() = std::move(roots); }

const std::vector<std::filesystem::path>& Resources::roots() { return rootList(); }

std::optional<std::filesystem::path> Resources::findQuiet(
    std::string_view path, std::initializer_list<std::string_view> extensions) {
    if (!isSafeRelative(path)) return std::nullopt;
    // Roots form the outer loop, so an earlier root wins with its last extension over a later root
    // with its first.
    for (const auto& root : rootList()) {
        const auto base = root / "resources";
        // With no extensions given, the path is tried as written and must carry its own.
        if (extensions.size() == 0) {
            auto candidate = base / std::string(path);
            if (isFile(candidate)) return candidate;
            continue;
        }
        for (auto ext : extensions) {
            std::string name(path);
            // The extension is appended as text, not swapped in, so a dot in the name survives:
            // "Promos/v1.2" with ".png" becomes "Promos/v1.2.png".
            name += ext;
            auto candidate = base / name;
            if (isFile(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> Resources::find(std::string_view path,
                                                     std::initializer_list<std::string_view> extensions) {
    auto found = findQuiet(path, extensions);
    if (!found) {
        // The path check runs again just to tell a refused path from a missing file in the log.
        std::string line = isSafeRelative(path) ? "Resource not found: \"" : "Resource path refused: \"";
        line += path;
        line += '"';
        if (rootList().empty()) line += " (no resource roots set)";
        Log::warn(line);
    }
    return found;
}

}  // namespace th
