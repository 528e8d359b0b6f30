/*
 * Checks how ad settings are read from a JSON file that is complete, partly wrong or unreadable. A
 * test writes the file to a temporary folder, loads it and compares the result with literal values
 * or with a default AdSettings. The log is cleared beforehand, because its lines are counted or
 * searched as part of the result.
 */
#include "platform/services/adnet_settings.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/platform/services/temp_dir.h"

namespace th {
namespace {

class AdSettingsTest : public ::testing::Test {
protected:
    // The log is reached through static calls, so lines left by an earlier test would upset the
    // checks on it.
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    test::TempDir dir;
};

TEST_F(AdSettingsTest, ReadsEveryField) {
    const auto file = dir.write("ads.json", R"({
        // unit identifiers the game uses
        "units": { "banner": "b", "interstitial": "i", "rewardedVideo": "v", "native": "n" },
        "network": {
            "seed": 42, "noFillMessage": "Nothing today", "rewardCountdown": 3,
            "rewardType": "gems", "rewardAmount": 2.5, "autoCloseSeconds": 1.5,
            "banner": { "loadDelay": 0.1, "fillRate": 0.25 },
            "interstitial": { "loadDelay": 0.2 },
            "rewardedVideo": { "fillRate": 0 }
        }
    })");
    const auto s = AdSettings::load(file);
    EXPECT_EQ(s.bannerUnit, "b");
    EXPECT_EQ(s.interstitialUnit, "i");
    EXPECT_EQ(s.rewardedVideoUnit, "v");
    EXPECT_EQ(s.nativeUnit, "n");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_EQ(s.noFillMessage, "Nothing today");
    EXPECT_EQ(s.rewardCountdown, 3.0);
    EXPECT_EQ(s.rewardType, "gems");
    EXPECT_EQ(s.rewardAmount, 2.5);
    EXPECT_EQ(s.autoCloseSeconds, 1.5);
    EXPECT_EQ(s.banner.loadDelay, 0.1);
    EXPECT_EQ(s.banner.fillRate, 0.25);
    EXPECT_EQ(s.interstitial.loadDelay, 0.2);
    // The file gives no fill rate here and no delay for the rewarded video, so 1.0 and 0.8 are
    // defaults. The explicit 0 further down must be kept, not taken for a missing value.
    EXPECT_EQ(s.interstitial.fillRate, 1.0);
    EXPECT_EQ(s.rewardedVideo.loadDelay, 0.8);
    EXPECT_EQ(s.rewardedVideo.fillRate, 0.0);
    EXPECT_TRUE(Log::lines().empty());
}

// A fault costs only its own field: the interstitial unit is still read beside a wrong banner
// unit. The faults are wrong types, negative numbers and a fill rate above 1.
TEST_F(AdSettingsTest, BadFieldsKeepTheirDefaultsAndAreNamed) {
    const auto file = dir.write("ads.json", R"({
        "units": { "banner": 7, "interstitial": "i" },
        "network": { "seed": -1, "rewardCountdown": -2, "banner": { "fillRate": 1.5 }, "interstitial": [] }
    })");
    const auto s = AdSettings::load(file);
    const AdSettings defaults;
    EXPECT_EQ(s.bannerUnit, defaults.bannerUnit);
    EXPECT_EQ(s.interstitialUnit, "i");
    EXPECT_EQ(s.seed, defaults.seed);
    EXPECT_EQ(s.rewardCountdown, defaults.rewardCountdown);
    EXPECT_EQ(s.banner.fillRate, defaults.banner.fillRate);
    for (const char* field : {"units.banner", "network.seed", "network.rewardCountdown",
                              "network.banner.fillRate", "network.interstitial"}) {
        // The quotes are part of the search, so a longer field name cannot pass for the one
        // wanted.
        bool named = false;
        for (const auto& line : Log::lines())
            named = named || line.text.find(std::string("\"") + field + "\"") != std::string::npos;
        EXPECT_TRUE(named) << field;
    }
}

// An absent file, a truncated one and a list in place of an object all end the same way.
TEST_F(AdSettingsTest, MissingOrBrokenFileGivesDefaults) {
    const AdSettings defaults;
    for (const auto& file :
         {dir / "absent.json", dir.write("broken.json", "{ \"units\": "), dir.write("list.json", "[1]")}) {
        // Cleared per file, so the single line counted below belongs to this load.
        Log::clear();
        const auto s = AdSettings::load(file);
        EXPECT_EQ(s.interstitialUnit, defaults.interstitialUnit);
        EXPECT_EQ(s.banner.loadDelay, 0.3);
        EXPECT_EQ(Log::lines().size(), 1u) << file;
    }
}

}  // namespace
}  // namespace th
