/*
 * Finds a JSON list under the resource roots and turns it into strings indexed by promo number.
 * The path search and the loader are separate, so the loader can read any path. Trouble is logged,
 * and the caller sees it only as a blank entry or an empty list.
 */
#include "ads/promo_apps.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/resources.h"

namespace game {

// partStart is true at the beginning and after each dot, so "a..b", "a." and an empty id all fail,
// while "ab.c1" counts two parts and passes.
bool isPackageId(std::string_view id) {
    int parts = 0;
    bool partStart = true;
    for (char ch : id) {
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool digit = ch >= '0' && ch <= '9';
        if (ch == '.') {
            if (partStart) return false;  // empty part
            partStart = true;
        } else if (partStart) {
            if (!letter) return false;
            partStart = false;
            ++parts;
        } else if (!letter && !digit && ch != '_') {
            return false;
        }
    }
    return !partStart && parts >= 2;
}

std::vector<std::string> loadPromoApps(const std::filesystem::path& file) {
    std::vector<std::string> apps;
    const std::string name = file.string();
    std::ifstream in(file);
    if (!in) {
        th::Log::error(name + ": cannot read the promoted apps; no promotion tiles");
        return apps;
    }
    // The last two arguments turn exceptions off, so bad JSON comes back as a discarded value, and
    // let the file contain comments.
    const auto root = nlohmann::json::parse(in, nullptr, false, true);
    if (root.is_discarded() || !root.is_object() || !root.contains("apps") || !root["apps"].is_array()) {
        th::Log::error(name + ": expected { \"apps\": [ package ids ] }; no promotion tiles");
        return apps;
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& entry : root["apps"]) {
        // Each pass appends exactly one element, so the size before it is also the entry's place
        // in the file.
        const std::size_t index = apps.size();
        if (!entry.is_string() || !isPackageId(entry.get<std::string>())) {
            th::Log::error(name + ": field \"apps[" + std::to_string(index) +
                           "]\" is not a package identifier: " + entry.dump());
            apps.emplace_back();
            continue;
        }
        auto id = entry.get<std::string>();
        // A repeat is only reported: dropping it would shift the promo number of the apps after
        // it.
        if (!seen.insert(id).second)
            th::Log::warn(name + ": field \"apps[" + std::to_string(index) + "]\" repeats " + id);
        apps.push_back(std::move(id));
    }
    return apps;
}

std::filesystem::path promoAppsFile() {
    const std::filesystem::path rel = "settings/promos.json";
    for (const auto& root : th::Resources::roots()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(root / rel, ec)) return root / rel;
    }
    // No root has the file; this path still gives the loader's error message a place to name.
    return th::Resources::roots().empty() ? rel : th::Resources::roots().front() / rel;
}

}  // namespace game
