#pragma once
// Settings of the local advertising test network and the advert unit identifiers the game uses.
#include <cstdint>
#include <filesystem>
#include <string>

namespace th {

struct AdLoadTiming {
    double loadDelay = 0.5;  // seconds of frame time from load to its result
    double fillRate = 1.0;   // chance in [0, 1] that a load succeeds
};

struct AdSettings {
    std::string bannerUnit = "tidyholm-test/banner";
    std::string interstitialUnit = "tidyholm-test/interstitial";
    std::string rewardedVideoUnit = "tidyholm-test/rewarded-video";
    std::string nativeUnit = "tidyholm-test/native";

    AdLoadTiming banner{0.3, 1.0};
    AdLoadTiming interstitial{0.5, 1.0};
    AdLoadTiming rewardedVideo{0.8, 1.0};
    std::uint32_t seed = 1;                 // of the fill draws, so a run replays exactly
    std::string noFillMessage = "No fill";  // the failure message of an unfilled load
    double rewardCountdown = 5.0;           // seconds a rewarded video plays before it rewards
    std::string rewardType = "coins";
    double rewardAmount = 10.0;
    // When above 0, an open full-screen ad closes by itself this many seconds after it has opened
    // (a video: after its reward), as a headless viewer would; 0 waits for a close from the UI.
    double autoCloseSeconds = 0.0;

    // Reads a JSON file (comments allowed) of the shape
    //   { "units": { "banner", "interstitial", "rewardedVideo", "native" },
    //     "network": { "seed", "noFillMessage", "rewardCountdown", "rewardType", "rewardAmount",
    //                  "autoCloseSeconds", "banner"|"interstitial"|"rewardedVideo": { "loadDelay", "fillRate"
    //                  } } }
    // Every field is optional. A missing file, a bad file or a bad field keeps the defaults for what
    // could not be read, with a log line naming the file and field.
    static AdSettings load(const std::filesystem::path& file);
};

}  // namespace th
