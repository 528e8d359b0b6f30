#pragma once
// A world with the share component on an object of its own, a fresh data folder and the recording
// share presenter.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/render/png.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "platform/services/share.h"
#include "share/screenshot_share.h"
#include "tests/fixture/scene_test.h"
#include "tests/platform/services/temp_dir.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;
inline const std::string kShareText =
    "Repair the houses.\nhttps://play.google.com/store/apps/details?id=com.tidyholm.game\n";

// A small opaque picture of one colour.
inline th::Image solidImage(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    th::Image img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
    return img;
}

class ShareFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        th::AppServices::setDataFolder(data.path());
    }
    void TearDown() override { resetProcessState(); }

    // The share component on a scene object, started.
    game::Test* addShare(th::World& world) {
        auto* t = world.createNode("Share")->addComponent<game::Test>();
        world.frame(kFrame);
        return t;
    }
    const std::vector<th::ShareContent>& shared() const { return th::ShareSheet::recorder().requests(); }

    th::test::TempDir data;
};

}  // namespace game::test
