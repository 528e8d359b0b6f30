#pragma once
// Process-wide app services: settings of the build, the persistent data folder, the store link and
// the quit request. Main thread only.
#include <filesystem>
#include <string>
#include <string_view>

namespace th {

// How URLs reach the system opener.
enum class UrlOpenMode {
    Auto,    // launch when a desktop session is present (DISPLAY or WAYLAND_DISPLAY), else record only
    Launch,  // always launch the opener program
    Record,  // never launch: log and record only (headless runs, tests)
};

struct ServiceSettings {
    std::string packageId = "com.tidyholm.game";
    std::string storeHost = "play.google.com";
    std::string opener = "xdg-open";  // program looked up on PATH (or a path); gets the URL as argv[1]
    UrlOpenMode urlOpenMode = UrlOpenMode::Auto;

    // Missing file or missing fields keep the defaults; a bad file or field is logged with its name.
    static ServiceSettings load(const std::filesystem::path& file);
};

class AppServices {
public:
    static ServiceSettings& settings();

    // The app's own writable folder: the override if set, else $XDG_DATA_HOME/tidyholm (when absolute),
    // else ~/.local/share/tidyholm. Created on first use; a failure to create it is logged once.
    static const std::filesystem::path& dataFolder();
    // Set from the command line (and by tests); an empty path returns to the default.
    static void setDataFolder(std::filesystem::path folder);

    // "https://" + storeHost + "/store/apps/details?id=" + id; id defaults to our package identifier.
    static std::string storePageUrl();
    static std::string storePageUrl(std::string_view packageId);

    // The frame loop reads this after each frame and leaves when set.
    static void requestQuit();
    static bool quitRequested();
    static void clearQuitRequest();
};

}  // namespace th
