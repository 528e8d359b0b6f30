#pragma once
// The promoted apps of the cross-promotion tiles: store package identifiers of our studio's other
// games, read from content/settings/promos.json ({ "apps": ["com.tidyholm.brickbreaker", ...] }).
// The position of an app in the list is its promo number.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Letters, digits and '_' in two or more '.'-separated parts, each starting with a letter.
bool isPackageId(std::string_view id);

// The identifiers in file order. A missing or bad file gives an empty list; an entry that is not a
// package identifier keeps its place as "" (its tile then opens nothing); both with a log line.
std::vector<std::string> loadPromoApps(const std::filesystem::path& file);

// settings/promos.json in the first resource root that has it (the content folder comes first).
std::filesystem::path promoAppsFile();

}  // namespace game
