/*
 * Holds the process-wide app state in one function-local static: settings, data folder, override
 * and quit flag. ServiceSettings::load builds a separate value from JSON and does not install it;
 * a caller does that by assigning through AppServices::settings(). The data folder is worked out
 * and created on the first dataFolder() call, then cached until setDataFolder() drops the cache.
 * Store links are built from the current settings at each call, so a later change to the host or
 * package shows up in the next link.
 */
#include "platform/services/app_services.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/core/log.h"

namespace th {
namespace {
struct State {
    ServiceSettings settings;
    std::filesystem::path overrideFolder;
    // Empty until dataFolder() has chosen a folder, and emptied again when the override changes.
    std::optional<std::filesystem::path> resolved;
    bool quit = false;
};

State& state() {
    static State s;
    return s;
}

// An unset or empty HOME falls back to the user database entry, then to the working directory.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::filesystem::current_path();
}

std::filesystem::path defaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "tidyholm";
    return homeFolder() / ".local" / "share" / "tidyholm";
}

// The assignment happens after get() has converted the value, so a type mismatch throws first and
// out keeps its default. A missing key is not logged.
template <class T>
void readField(const nlohmann::json& j, const char* key, T& out, const std::filesystem::path& file) {
    if (!j.contains(key)) return;
    try {
        out = j.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
        Log::error(file.string() + ": field \"" + key + "\" has the wrong type; default kept");
    }
}
}  // namespace

ServiceSettings ServiceSettings::load(const std::filesystem::path& file) {
    ServiceSettings s;
    std::ifstream in(file);
    if (!in) {
        Log::info(file.string() + ": no app settings file; defaults used");
        return s;
    }
    const auto j = nlohmann::json::parse(in, nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) {
        Log::error(file.string() + ": not a JSON object; default app settings used");
        return s;
    }
    readField(j, "packageId", s.packageId, file);
    readField(j, "storeHost", s.storeHost, file);
    readField(j, "opener", s.opener, file);
    // Stays empty when the field is missing or has the wrong type. The chain below then keeps the
    // default mode and adds no second log line.
    std::string mode;
    readField(j, "urlOpenMode", mode, file);
    if (mode == "auto")
        s.urlOpenMode = UrlOpenMode::Auto;
    else if (mode == "launch")
        s.urlOpenMode = UrlOpenMode::Launch;
    else if (mode == "record")
        s.urlOpenMode = UrlOpenMode::Record;
    else if (!mode.empty())
        Log::error(file.string() + ": field \"urlOpenMode\" must be auto, launch or record; default kept");
    return s;
}

ServiceSettings& AppServices::settings() { return state().settings; }

const std::filesystem::path& AppServices::dataFolder() {
    auto& s = state();
    if (!s.resolved) {
        // The cache is filled before the folder is created, so a failure is logged once and not
        // retried. The path is returned even then, and writing into it may fail.
        s.resolved = s.overrideFolder.empty() ? defaultDataFolder() : s.overrideFolder;
        std::error_code ec;
        std::filesystem::create_directories(*s.resolved, ec);
        if (ec) Log::error("Cannot create the data folder " + s.resolved->string() + ": " + ec.message());
    }
    return *s.resolved;
}

// Resetting the cache makes the next dataFolder() call choose and create again. It also ends the
// life of the path that earlier calls returned by reference, so callers must not hold such a
// reference across this call.
void AppServices::setDataFolder(std::filesystem::path folder) {
    state().overrideFolder = std::move(folder);
    state().resolved.reset();
}

std::string AppServices::storePageUrl() { return storePageUrl(state().settings.packageId); }

std::string AppServices::storePageUrl(std::string_view packageId) {
    std::string url = "https://";
    url += state().settings.storeHost;
    url += "/store/apps/details?id=";
    url += packageId;
    return url;
}

// Sets a flag and nothing more. It stays set until clearQuitRequest().
void AppServices::requestQuit() { state().quit = true; }
bool AppServices::quitRequested() { return state().quit; }
void AppServices::clearQuitRequest() { state().quit = false; }

}  // namespace th
