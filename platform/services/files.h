#pragma once
// Small file helpers that never throw: failures give false or an empty list and a log line.
#include <filesystem>
#include <string_view>
#include <vector>

namespace th::files {

bool exists(const std::filesystem::path& file);
// True when the file is gone afterwards (also when it was never there).
bool remove(const std::filesystem::path& file);
// Regular files directly in `folder` (no subfolders, not recursive) whose name matches the glob
// `pattern` ('*', '?', '[...]'), sorted by name.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder, std::string_view pattern);

}  // namespace th::files
