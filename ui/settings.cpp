// The settings panel: toggles for action prompts, sound effects, music, vibration and reduce motion,
// kept in the save store. The last two are built here in code, after the scene's rows.
//
// How the toggles stay in step with the fields: the scene binds each toggle's value-changed event to
// its operation, and the platform toggle raises that event exactly once per change of its on state.
// LoadSettings sets the toggles without raising it, and ApplySettings then copies the toggles to the
// fields, so loading the settings runs no toggle operation and plays no click. An operation called
// some other way (the automation console, say) sets its toggle to match, again without the event.
#include <algorithm>
#include <string_view>

#include "game/controller_helpers.h"
#include "game/feedback.h"
#include "game/ray_cast_sript.h"
#include "game/tool_motion.h"
#include "platform/audio/audio_source.h"
#include "platform/input/haptics.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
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

void applyReduceMotion(rayCastSript& c) {
    if (FeedbackFx* fx = c.feedback.get()) fx->reduceMotion = c.ReduceMotion;
    if (ToolMotion* tm = c.toolMotion.get()) tm->reduceMotion = c.ReduceMotion;
}

constexpr const char* kVibrationRow = "Vibration Toggle";
constexpr const char* kReduceMotionRow = "Reduce Motion Toggle";

// A toggle row like the scene's: a label on the left, a check box on the right, calling method.
th::Toggle* buildToggle(rayCastSript& c, Node& panel, const char* name, th::Vec2 pos, const char* text,
                        const char* method) {
    constexpr th::Color kInk{0.169f, 0.227f, 0.333f, 1};
    constexpr th::Color kCheck{0.349f, 0.757f, 0.451f, 1};
    constexpr float kWidth = 420;
    Node* row = th::createUiNode(panel, name, pos, {kWidth, 70});
    row->addComponent<th::UiImage>()->setColor({0, 0, 0, 0});  // the whole row takes the tap
    auto* label =
        th::createUiNode(*row, "Label", {-kWidth / 2 + 150, 0}, {300, 60})->addComponent<th::Text>();
    label->setText(text);
    label->setFontSize(30);
    label->setColor(kInk);
    label->setAlignment(th::TextAlign::MiddleLeft);
    Node* box = th::createUiNode(*row, "Box", {kWidth / 2 - 50, 0}, {60, 60});
    auto* frame = box->addComponent<th::UiImage>();
    frame->setSprite(th::ResourceRef<th::Texture>("Sprites/Checkbox"));
    frame->setColor(kInk);
    frame->setRaycastTarget(false);
    Node* check = th::createUiNode(*box, "Check", {0, 0}, {48, 48});
    auto* tick = check->addComponent<th::UiImage>();
    tick->setSprite(th::ResourceRef<th::Texture>("Sprites/Check"));
    tick->setColor(kCheck);
    tick->setRaycastTarget(false);
    auto* toggle = row->addComponent<th::Toggle>();
    toggle->graphic = check;
    th::CallBinding call;
    call.target = c.node();
    call.component = "rayCastSript";
    call.method = method;
    toggle->onValueChanged.push_back(call);
    return toggle;
}

th::Toggle* namedToggle(const rayCastSript& c, const char* name) {
    Node* row = c.settingsPanel ? c.settingsPanel->findChild(name) : nullptr;
    return row ? row->getComponent<th::Toggle>() : nullptr;
}

// Vibration under sound and music, reduce motion under the display settings.
// The panel grows by a row; what is above the buttons moves up half a row, the buttons down half.
void buildExtraToggles(rayCastSript& c) {
    Node* panel = c.settingsPanel.get();
    if (!panel || panel->findChild(kVibrationRow)) return;
    constexpr float kRow = 72, kButtonsBelow = -160;
    if (auto* r = panel->getComponent<th::UiRect>()) r->size.y += kRow;
    float lowest = 0;
    for (std::size_t i = 0; i < panel->childCount(); ++i) {
        Node* n = panel->child(i);
        th::Vec3 p = n->localPosition();
        if (p.y > kButtonsBelow) lowest = std::min(lowest, p.y);
        p.y += p.y < kButtonsBelow ? -kRow / 2 : kRow / 2;
        n->setLocalPosition(p);
    }
    // The left column has a free place beside the right's last row; the right gets the new row.
    const float y = lowest + kRow / 2;
    buildToggle(c, *panel, kVibrationRow, {-225, y}, "Vibration", "Toggle_Vibration")
        ->setIsOnWithoutNotify(true);
    buildToggle(c, *panel, kReduceMotionRow, {225, y - kRow}, "Reduce motion", "Toggle_ReduceMotion")
        ->setIsOnWithoutNotify(false);
}

}  // namespace

void rayCastSript::LoadSettings() {
    const std::pair<SettingRow, std::string_view> rows[] = {{kActionIndicatorRow, progress::kActionIndicator},
                                                            {kSoundRow, progress::kSound},
                                                            {kMusicRow, progress::kMusic}};
    for (auto [row, key] : rows)
        if (prefs().hasKey(key))
            if (auto* t = settingToggle(*this, row)) t->setIsOnWithoutNotify(prefs().getInt(key) == 1);
    buildExtraToggles(*this);
    // Written only once the player changes them: vibration is on and motion full until then.
    for (auto [name, key] : {std::pair{kVibrationRow, progress::kVibration},
                             std::pair{kReduceMotionRow, progress::kReduceMotion}})
        if (prefs().hasKey(key))
            if (auto* t = namedToggle(*this, name)) t->setIsOnWithoutNotify(prefs().getInt(key) == 1);
    ApplySettings();
}

void rayCastSript::ApplySettings() {
    // A missing toggle leaves its field as it is.
    if (auto* t = settingToggle(*this, kActionIndicatorRow)) actionIndicator = t->isOn();
    if (auto* t = settingToggle(*this, kSoundRow)) Sound = t->isOn();
    if (auto* t = settingToggle(*this, kMusicRow)) Music = t->isOn();
    if (auto* t = namedToggle(*this, kVibrationRow)) Vibration = t->isOn();
    if (auto* t = namedToggle(*this, kReduceMotionRow)) ReduceMotion = t->isOn();
    applyReduceMotion(*this);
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

void rayCastSript::Toggle_Vibration() {
    Vibration = !Vibration;
    if (auto* t = namedToggle(*this, kVibrationRow); t && t->isOn() != Vibration)
        t->setIsOnWithoutNotify(Vibration);
    storeFlag(*this, progress::kVibration, Vibration);
    prefs().commit();
    ClickSound();
    vibrate(0.4f, 60);  // a taste of it when switched on
}

void rayCastSript::Toggle_ReduceMotion() {
    ReduceMotion = !ReduceMotion;
    if (auto* t = namedToggle(*this, kReduceMotionRow); t && t->isOn() != ReduceMotion)
        t->setIsOnWithoutNotify(ReduceMotion);
    storeFlag(*this, progress::kReduceMotion, ReduceMotion);
    prefs().commit();
    applyReduceMotion(*this);
    ClickSound();
}

void rayCastSript::vibrate(float strength, int milliseconds) {
    if (!Vibration) return;
    ++vibrations;
    th::rumble(strength, milliseconds);
}

}  // namespace game
