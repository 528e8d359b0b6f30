/*
 * Keeps the settings in memory, read from the store once on first use, and sends every accepted
 * change through commit, which stores, applies and shows it in that order. The free functions
 * translate between the stored integers and the struct. Listeners on the panel controls call the
 * same setters as the named operations, and the refresh uses the calls without notification, so a
 * change does not come back as another one.
 */
#include "player/player_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "player/first_person_controller.h"

namespace game {

namespace {
float clampSensitivity(float f) { return std::clamp(f, kMinLookSensitivity, kMaxLookSensitivity); }
// Rounds to the nearest whole percent: 1.254 is stored as 125 and reads back as 1.25.
int percent(float f) { return int(std::lround(f * 100.0f)); }
}  // namespace

PlayerControlSettings readPlayerSettings(const th::Store& store) {
    PlayerControlSettings s;
    // A value stored as another kind is ignored like a missing one, leaving the factor at 1. A
    // stored 40 reads as 0.4, and 1000 becomes 10, then 4 after the clamp.
    if (store.kind(kLookSensitivityKey) == th::StoreKind::Int)
        s.lookSensitivity = clampSensitivity(float(store.getInt(kLookSensitivityKey)) / 100.0f);
    // The two tests differ so that an unexpected number falls back to the default: 7 reads as
    // invert off and head bob on.
    s.invertY = store.getInt(kInvertYKey, 0) == 1;
    s.headBob = store.getInt(kHeadBobKey, 1) != 0;
    return s;
}

void writePlayerSettings(th::Store& store, const PlayerControlSettings& s) {
    store.setInt(kLookSensitivityKey, percent(s.lookSensitivity));
    store.setInt(kInvertYKey, s.invertY ? 1 : 0);
    store.setInt(kHeadBobKey, s.headBob ? 1 : 0);
}

void applyPlayerSettings(FirstPersonController& c, const PlayerControlSettings& s) {
    c.m_MouseLook.sensitivityScale = s.lookSensitivity;
    c.m_MouseLook.invertY = s.invertY;
    c.setHeadBobSetting(s.headBob);
}

TH_DEFINE_TYPE(PlayerSettings) {
    t.field("controller", &PlayerSettings::controller)
        .field("invertYToggle", &PlayerSettings::invertYToggle)
        .field("headBobToggle", &PlayerSettings::headBobToggle)
        .field("sensitivityBar", &PlayerSettings::sensitivityBar)
        .field("sensitivityLabel", &PlayerSettings::sensitivityLabel)
        .field("sensitivityStep", &PlayerSettings::sensitivityStep);
    // The panel's bindings use these strings, so renaming one also means changing the bindings.
    t.method("SetLookSensitivity", &PlayerSettings::SetLookSensitivity)
        .method("LookSensitivityUp", &PlayerSettings::LookSensitivityUp)
        .method("LookSensitivityDown", &PlayerSettings::LookSensitivityDown)
        .method("SetInvertY", &PlayerSettings::SetInvertY)
        .method("ToggleInvertY", &PlayerSettings::ToggleInvertY)
        .method("SetHeadBob", &PlayerSettings::SetHeadBob)
        .method("ToggleHeadBob", &PlayerSettings::ToggleHeadBob);
}

// The first controller found is kept in the reference, so later calls skip the walk. While there
// is none, the result is null and each call searches again.
FirstPersonController* PlayerSettings::target() {
    if (!controller) {
        // The controller may be switched off (a house loading), so hidden and disabled ones count.
        world().forEachNode([this](th::Node& n) {
            if (auto* c = n.getComponent<FirstPersonController>()) {
                controller = c;
                return false;
            }
            return true;
        });
    }
    return controller.get();
}

void PlayerSettings::load() {
    if (loaded_) return;
    // Set before the read, so without a store service the defaults stay and no later call tries
    // again.
    loaded_ = true;
    if (auto* store = world().service<th::Store>()) settings_ = readPlayerSettings(*store);
}

void PlayerSettings::start() {
    load();
    // The loaded settings are applied and shown before the listeners are attached, so filling in
    // the controls cannot write to the store.
    if (FirstPersonController* c = target()) applyPlayerSettings(*c, settings_);
    showControls();
    // Listeners hold a handle, so a destroyed settings object is never called.
    th::Ref<PlayerSettings> self = this;
    if (auto* t = invertYToggle.get())
        t->addListener([self](bool on) {
            if (self) self->SetInvertY(on);
        });
    if (auto* t = headBobToggle.get())
        t->addListener([self](bool on) {
            if (self) self->SetHeadBob(on);
        });
    // The bar's 0..1 maps linearly onto the range: 0.2 gives 0.25 + 0.2 * 3.75 = 1, the scene's
    // own sensitivity.
    if (auto* bar = sensitivityBar.get())
        bar->addListener([self](float v) {
            if (self)
                self->SetLookSensitivity(kMinLookSensitivity +
                                         v * (kMaxLookSensitivity - kMinLookSensitivity));
        });
}

void PlayerSettings::SetLookSensitivity(float factor) {
    load();
    // NaN would pass through the clamp unchanged, so it is refused here, as are infinities; the
    // old setting stays.
    if (!std::isfinite(factor)) return;
    settings_.lookSensitivity = clampSensitivity(factor);
    commit();
}

// The setter clamps the sum, so at the upper limit of 4 a further step leaves the factor at 4.
void PlayerSettings::LookSensitivityUp() { SetLookSensitivity(current().lookSensitivity + sensitivityStep); }
void PlayerSettings::LookSensitivityDown() {
    SetLookSensitivity(current().lookSensitivity - sensitivityStep);
}

void PlayerSettings::SetInvertY(bool on) {
    // Loading first matters because commit writes all three keys: without it, changing one setting
    // could replace the other two in the store with defaults.
    load();
    settings_.invertY = on;
    commit();
}
void PlayerSettings::ToggleInvertY() { SetInvertY(!current().invertY); }

void PlayerSettings::SetHeadBob(bool on) {
    load();
    settings_.headBob = on;
    commit();
}
void PlayerSettings::ToggleHeadBob() { SetHeadBob(!current().headBob); }

void PlayerSettings::commit() {
    if (auto* store = world().service<th::Store>()) writePlayerSettings(*store, settings_);
    if (FirstPersonController* c = target()) applyPlayerSettings(*c, settings_);
    showControls();
}

void PlayerSettings::showControls() {
    if (auto* t = invertYToggle.get()) t->setIsOnWithoutNotify(settings_.invertY);
    if (auto* t = headBobToggle.get()) t->setIsOnWithoutNotify(settings_.headBob);
    // The inverse of the bar listener's mapping: a factor of 1 puts the bar at 0.75 / 3.75 = 0.2.
    if (auto* bar = sensitivityBar.get())
        bar->setValueWithoutNotify((settings_.lookSensitivity - kMinLookSensitivity) /
                                   (kMaxLookSensitivity - kMinLookSensitivity));
    if (auto* label = sensitivityLabel.get())
        label->setText(std::to_string(percent(settings_.lookSensitivity)) + "%");
}

}  // namespace game
