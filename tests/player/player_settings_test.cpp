/*
 * Stores look sensitivity, Y inversion and head bob as integers and measures what they do to the
 * first-person controller. One suite fills the fixture's in-memory store before the first frame,
 * then reads the view angles and the camera height. The other drives a settings panel and expects
 * each change in the store, in the controller and on the controls within the same call. Keys that
 * should count at start must be written before frames() first runs.
 */
#include "player/player_settings.h"

#include "platform/widgets/scroll.h"
#include "tests/player/player_fixture.h"

namespace game::test {
namespace {

// One row: what the store holds and the response it must give. The fixture looks at 0.2 degrees a
// pixel, so 100 px is 20 degrees at 100 percent and 40 at 200. Stored values are limited to
// 25..400 percent: 5000 gives 80 degrees, 1 gives 5.
struct Stored {
    const char* label;
    int sensitivity;  // percent; 0: no key
    int invertY;      // -1: no key
    int headBob;      // -1: no key
    float yawPer100px;
    float pitchPer50pxUp;
    bool cameraBobs;
};

// GoogleTest finds this by argument lookup and prints the label instead of the struct's raw bytes.
void PrintTo(const Stored& s, std::ostream* os) { *os << s.label; }

class StoredSettingsTest : public PlayerTest, public ::testing::WithParamInterface<Stored> {};

// The stored settings are in force from the controller's start, before any settings control is used.
TEST_P(StoredSettingsTest, ApplyWhenTheControllerStarts) {
    const Stored& s = GetParam();
    if (s.sensitivity) store.setInt(kLookSensitivityKey, s.sensitivity);
    // Zero is a real stored value for the two switches, so a negative number marks the absent key
    // here.
    if (s.invertY >= 0) store.setInt(kInvertYKey, s.invertY);
    if (s.headBob >= 0) store.setInt(kHeadBobKey, s.headBob);
    feeder->setEnabled(false);
    FirstPersonController::isMobile = true;
    frames(3);

    // Each axis value stays for exactly one frame, so the angle is one frame's worth and the two
    // axes can be checked apart.
    fpc->m_MouseLook.lookAxis = {100, 0};
    frames(1);
    fpc->m_MouseLook.lookAxis = {0, 50};
    frames(1);
    fpc->m_MouseLook.lookAxis = {0, 0};
    EXPECT_NEAR(yaw(), s.yawPer100px, 1e-3f);
    EXPECT_NEAR(pitch(), s.pitchPer50pxUp, 1e-3f);

    // 60 frames are 1.2 s of walking. The camera's height range over that time tells bobbing from
    // standing still.
    fpc->vertical = 1;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        lowest = std::min(lowest, camera->localPosition().y);
        highest = std::max(highest, camera->localPosition().y);
    }
    EXPECT_EQ(highest - lowest > 0.1f, s.cameraBobs);
}

INSTANTIATE_TEST_SUITE_P(Player, StoredSettingsTest,
                         ::testing::Values(Stored{"none", 0, -1, -1, 20, 10, true},
                                           Stored{"all", 200, 1, 0, 40, -20, false},
                                           Stored{"offscale", 5000, 0, 1, 80, 40, true},
                                           Stored{"tiny", 1, 0, 1, 5, 2.5f, true}),
                         [](const auto& info) { return std::string(info.param.label); });

class SettingsPanelTest : public PlayerTest {
protected:
    SettingsPanelTest() {
        Node* panel = world.createNode("Settings Panel");
        settings = panel->addComponent<PlayerSettings>();
        invert = world.createNode("Invert Y", panel)->addComponent<th::Toggle>();
        bob = world.createNode("Head Bob", panel)->addComponent<th::Toggle>();
        bar = world.createNode("Sensitivity", panel)->addComponent<th::Scrollbar>();
        label = world.createNode("Sensitivity Label", panel)->addComponent<th::Text>();
        settings->invertYToggle = invert;
        settings->headBobToggle = bob;
        settings->sensitivityBar = bar;
        settings->sensitivityLabel = label;
    }
    PlayerSettings* settings = nullptr;
    th::Toggle* invert = nullptr;
    th::Toggle* bob = nullptr;
    th::Scrollbar* bar = nullptr;
    th::Text* label = nullptr;
};

TEST_F(SettingsPanelTest, ControlsShowTheStoredSettingsAndChangesStoreAndApplyAtOnce) {
    // The other two keys stay absent, so this also covers their defaults: head bob on, 100
    // percent.
    store.setInt(kInvertYKey, 1);
    frames(2);
    EXPECT_TRUE(invert->isOn());
    EXPECT_TRUE(bob->isOn());
    EXPECT_EQ(label->text(), "100%");

    struct Step {
        const char* method;
        th::CallArg arg;
        int storedPercent;
    };
    // The rows build on each other: up and down move by 25 from the percentage the row before
    // left, and both ends of the range hold.
    for (const Step& s : {Step{"SetLookSensitivity", 1.5f, 150}, Step{"LookSensitivityUp", {}, 175},
                          Step{"SetLookSensitivity", 100.0f, 400}, Step{"LookSensitivityUp", {}, 400},
                          Step{"LookSensitivityDown", {}, 375}, Step{"SetLookSensitivity", -3.0f, 25}}) {
        SCOPED_TRACE(s.method);
        ASSERT_TRUE(settings->call(s.method, s.arg));
        EXPECT_EQ(store.getInt(kLookSensitivityKey), s.storedPercent);
        EXPECT_NEAR(fpc->m_MouseLook.sensitivityScale, s.storedPercent / 100.0f, 1e-5f);
        EXPECT_EQ(label->text(), std::to_string(s.storedPercent) + "%");
    }

    bar->setValue(1);  // the player drags the bar to its end
    EXPECT_EQ(store.getInt(kLookSensitivityKey), 400);

    invert->setIsOn(false);  // the player unticks the box
    EXPECT_EQ(store.getInt(kInvertYKey), 0);
    EXPECT_FALSE(fpc->m_MouseLook.invertY);

    fpc->vertical = 1;
    // Walking first gets the bob under way. No frame runs between the call and the position check,
    // so the call itself must restore the camera.
    frames(20);
    ASSERT_TRUE(settings->call("ToggleHeadBob"));
    EXPECT_EQ(store.getInt(kHeadBobKey), 0);
    EXPECT_FALSE(bob->isOn());
    EXPECT_EQ(camera->localPosition(), fpc->m_OriginalCameraPosition) << "the camera is put back at rest";
    frames(20);
    EXPECT_EQ(camera->localPosition(), fpc->m_OriginalCameraPosition);
}

}  // namespace
}  // namespace game::test
