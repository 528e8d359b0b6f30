#pragma once
// The player's own control settings: look sensitivity, invert Y and head bob. They are kept in the save
// store under keys of their own (none of them is a key of the saved progress, and none ends in a digit
// as every task key does) and applied to the first-person controller when it starts and on each change.
//
// PlayerSettings sits in the settings panel. Its operations are called by name from the panel's extra
// controls (after the three toggles of children 0 to 2); wire either a toggle's reference here or a
// button's binding to a Toggle... operation, not both, or each change would apply twice.
#include <string_view>

#include "platform/core/world.h"

namespace th {
class Scrollbar;
class Store;
class Text;
class Toggle;
}  // namespace th

namespace game {

class FirstPersonController;

inline constexpr std::string_view kLookSensitivityKey = "LookSensitivity";  // int, percent of the scene's
inline constexpr std::string_view kInvertYKey = "InvertY";                  // int, 1: drag up looks down
inline constexpr std::string_view kHeadBobKey = "HeadBob";                  // int, 0: the camera stays still

struct PlayerControlSettings {
    float lookSensitivity = 1;  // factor on the scene's look sensitivities
    bool invertY = false;
    bool headBob = true;
};

inline constexpr float kMinLookSensitivity = 0.25f;
inline constexpr float kMaxLookSensitivity = 4.0f;

// Missing keys read as the defaults; a stored sensitivity outside the range is clamped into it.
PlayerControlSettings readPlayerSettings(const th::Store& store);
void writePlayerSettings(th::Store& store, const PlayerControlSettings& s);
void applyPlayerSettings(FirstPersonController& controller, const PlayerControlSettings& s);

class PlayerSettings : public th::Component {
    TH_COMPONENT(PlayerSettings, th::Component)
public:
    th::Ref<FirstPersonController> controller;  // empty: the one in the scene
    th::Ref<th::Toggle> invertYToggle;          // optional controls kept in step with the settings
    th::Ref<th::Toggle> headBobToggle;
    th::Ref<th::Scrollbar> sensitivityBar;  // value 0..1 spans kMin..kMaxLookSensitivity
    th::Ref<th::Text> sensitivityLabel;     // shows the sensitivity in percent, "100%"
    float sensitivityStep = 0.25f;          // per LookSensitivityUp / LookSensitivityDown

    void start() override;

    void SetLookSensitivity(float factor);
    void LookSensitivityUp();
    void LookSensitivityDown();
    void SetInvertY(bool on);
    void ToggleInvertY();
    void SetHeadBob(bool on);
    void ToggleHeadBob();

    const PlayerControlSettings& current() {
        load();
        return settings_;
    }

private:
    void load();          // from the store, once
    void commit();        // store, apply, show
    void showControls();  // the controls without running their listeners
    FirstPersonController* target();

    PlayerControlSettings settings_;
    bool loaded_ = false;
};

}  // namespace game
