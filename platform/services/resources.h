#pragma once
// Resources by path ("Sounds/Click", "Promos/7Ad"): looked up under <root>/resources/ for each root in
// order (content first, then generated art), trying each extension in order, so a file placed in the
// content tree wins over the generated one.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace th {

class Resources {
public:
    // Roots are the content and generated folders; "resources/" is appended to each.
    static void setRoots(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& roots();

    // The first existing <root>/resources/<path><ext>. Extensions include the dot (".wav").
    // A missing resource, or a path that is absolute or climbs out with "..", gives none and a
    // log line; nothing throws.
    static std::optional<std::filesystem::path> find(std::string_view path,
                                                     std::initializer_list<std::string_view> extensions);
    // As find, without the log line, for callers that treat absence as normal.
    static std::optional<std::filesystem::path> findQuiet(std::string_view path,
                                                          std::initializer_list<std::string_view> extensions);
};

}  // namespace th
