#pragma once

#include <filesystem>
#include <string>

namespace th::artgen {

// Tiles every PNG under resourcesDir whose resource path starts with `only` into one picture, each with
// its path as a label, for reviewing the art at a glance. Returns an empty string on success, otherwise
// what went wrong; nothing is written then.
std::string writeContactSheet(const std::filesystem::path& file, const std::filesystem::path& resourcesDir,
                              const std::string& only = "");

}  // namespace th::artgen
