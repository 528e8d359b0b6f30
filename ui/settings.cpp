// The settings panel: three toggles (action prompts, sound effects, music) kept in the save store.
//
// How the toggles stay in step with the fields: the scene binds each toggle's value-changed event to
// its operation, and the platform toggle raises that event exactly once per change of its on state.
// LoadSettings sets the toggles without raising it, and ApplySettings then copies the toggles to the
// fields, so loading the settings runs no toggle operation and plays no click. An operation called
// some other way (the automation console, say) sets its toggle to match, again without the event.
#include <string_view>

#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"
#include "platform/audio/audio_source.h"
#include "platform/store/store.h"
#include "platform/widgets/selectable.h"
#include "progress/keys.h"
#include "ui/ui_helpers.h"

namespace game {

namespace {

enum SettingRow { kActionIndicatorRow = 0, kSoundRow = 1, kMusicRow = 2 };

// The toggle of settings-panel child i, on that child or inside it.
th::Toggle* settingToggle(const rayCastSript& c, std::size_t row) {
    Node* child = childOf(c.settingsPanel, row);
    return child ? child->getComponentInChildren<th::Toggle>(true) : nullptr;
}

void matchToggle(const rayCastSript& c, std::size_t row, bool on) {
    if (auto* t = settingToggle(c, row); t && t->isOn() != on) t->setIsOnWithoutNotify(on);
}

void storeFlag(rayCastSript& c, std::string_view key, bool on) { c.prefs().setInt(key, on ? 1 : 0); }

// The footsteps on the player object follow the sound setting.
void applySoundToPlayer(rayCastSript& c) {
    if (Node* p = c.player())
        if (auto* steps = p->getComponent<th::AudioSource>()) steps->setEnabled(c.Sound);
}

void applyMusic(rayCastSript& c) {
    if (c.MusicAudio) c.MusicAudio->setEnabled(c.Music);
}

}  // namespace

void rayCastSript::LoadSettings() {
    const std::pair<SettingRow, std::string_view> rows[] = {
        {kActionIndicatorRow, progress::kActionIndicator}, {kSoundRow, progress::kSound}, {kMusicRow, progress::kMusic}};
    for (auto [row, key] : rows)
        if (prefs().hasKey(key))
            if (auto* t = settingToggle(*this, row)) t->setIsOnWithoutNotify(prefs().getInt(key) == 1);
    ApplySettings();
}

void rayCastSript::ApplySettings() {
    // A missing toggle leaves its field as it is.
    if (auto* t = settingToggle(*this, kActionIndicatorRow)) actionIndicator = t->isOn();
    if (auto* t = settingToggle(*this, kSoundRow)) Sound = t->isOn();
    if (auto* t = settingToggle(*this, kMusicRow)) Music = t->isOn();
    // The audio sources follow the fields at once, so footsteps stay silent after a relaunch with
    // sound off, just as they were when the player switched it off.
    applySoundToPlayer(*this);
    applyMusic(*this);
}

void rayCastSript::ActionIndicator_Toggle() {
    actionIndicator = !actionIndicator;
    matchToggle(*this, kActionIndicatorRow, actionIndicator);
    show(actionCall_textPanel, actionIndicator);
    storeFlag(*this, progress::kActionIndicator, actionIndicator);
    ClickSound();
}

void rayCastSript::Toggle_Sound() {
    Sound = !Sound;
    matchToggle(*this, kSoundRow, Sound);
    storeFlag(*this, progress::kSound, Sound);
    prefs().commit();
    applySoundToPlayer(*this);
    ClickSound();  // heard only when sound is now on
}

void rayCastSript::Toggle_Music() {
    Music = !Music;
    matchToggle(*this, kMusicRow, Music);
    storeFlag(*this, progress::kMusic, Music);
    prefs().commit();
    applyMusic(*this);
    ClickSound();
}

}  // namespace game
