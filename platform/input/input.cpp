/*
 * Turns device events into a per-frame picture of touches, mouse, keys and gamepad. The feed
 * functions only queue changes in pending_; beginFrame, run in the world's Input phase, applies
 * them in arrival order, so feeding alone doesn't alter what queries read. A change that would
 * hide a press or release of the same frame stops the queue until the next one. Pointer changes
 * are also listed in actions_, which lasts one frame, while cursor settings travel outwards
 * through a hook.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace th {

namespace {
// Marks an entry of fingerSlots_ whose index can be handed out again, so no device finger may have
// this value as its id.
constexpr std::int64_t kFreeSlot = INT64_MIN;

// The unsigned char step matters: std::tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

// Folds case before mixing each byte, so "LeftArrow" and "leftarrow" hash alike, as the equality
// below demands of its hash.
std::size_t Input::Caseless::operator()(std::string_view s) const {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64-bit on every target
    for (char c : s) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

bool Input::Caseless::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

Input::~Input() = default;

void Input::install(World& world) {
    // Lets go of an earlier world first, so a second install doesn't leave two beginFrame steps;
    // provide must precede onPhase, which needs a linked world.
    link_.release();
    link_.provide<Input>(world, this);
    link_.onPhase(Phase::Input, [this] { beginFrame(); });
}

void Input::feedTouch(int fingerId, Touch::Phase phase, Vec2 position) {
    // Stationary carries no change: beginFrame gives it to each touch that goes on, before
    // applying new events.
    if (phase == Touch::Phase::Stationary) return;
    Pending p(Pending::Kind::Touch);
    p.id = fingerId;
    p.phase = static_cast<int>(phase);
    p.value = position;
    pending_.push_back(std::move(p));
}

void Input::feedMouseMove(Vec2 position) {
    Pending p(Pending::Kind::MouseMove);
    p.value = position;
    pending_.push_back(std::move(p));
}

void Input::feedMouseMove(Vec2 position, Vec2 delta) {
    Pending p(Pending::Kind::MouseMove);
    p.value = position;
    p.delta = delta;
    // With an explicit delta, motion counts even when the position stays put: position (400, 300)
    // fed twice with delta (5, 0) adds 10 to the frame's x motion.
    p.hasDelta = true;
    pending_.push_back(std::move(p));
}

void Input::feedMouseButton(MouseButton button, bool down) {
    Pending p(Pending::Kind::MouseButton);
    p.id = static_cast<int>(button);
    p.phase = down ? 1 : 0;
    pending_.push_back(std::move(p));
}

void Input::feedKey(std::string_view name, bool down) {
    if (name.empty()) return;
    Pending p(Pending::Kind::Key);
    p.key = std::string(name);
    p.phase = down ? 1 : 0;
    pending_.push_back(std::move(p));
}

void Input::feedGamepadStick(GamepadStick stick, Vec2 value) {
    Pending p(Pending::Kind::Stick);
    p.id = static_cast<int>(stick);
    // Each axis is clamped on its own, so a full diagonal (1, 1) keeps its length of about 1.41.
    p.value = glm::clamp(value, Vec2(-1.0f), Vec2(1.0f));
    pending_.push_back(std::move(p));
}

void Input::feedGamepadButton(GamepadButton button, bool down) {
    Pending p(Pending::Kind::PadButton);
    p.id = static_cast<int>(button);
    p.phase = down ? 1 : 0;
    pending_.push_back(std::move(p));
}

void Input::beginFrame() {
    // Comes before the queue is applied: applyButton compares its stamps with frame_, so a change
    // held back last frame can pass now.
    ++frame_;
    actions_.clear();
    mouseDelta_ = Vec2(0.0f);
    // Ended touches stay readable for one frame and go here. Walking backwards keeps the indices
    // still to visit valid, and touchFresh_ must lose the same index as touches_.
    for (std::size_t i = touches_.size(); i-- > 0;) {
        if (touches_[i].phase == Touch::Phase::Ended) {
            touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
            touchFresh_.erase(touchFresh_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        touches_[i].phase = Touch::Phase::Stationary;
        touches_[i].deltaPosition = Vec2(0.0f);
        touchFresh_[i] = 0;
    }
    // Apply in order; the first change that must wait keeps it and everything after it for later.
    std::size_t done = 0;
    while (done < pending_.size() && apply(pending_[done])) ++done;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

// Returns false when the change must wait, true when it is used up, repeats included. Press and
// release fed together: the press lands in frame 10, the release is refused and lands in frame 11,
// so both can be seen.
bool Input::applyButton(ButtonState& s, bool down) {
    if (s.down == down) return true;
    if (down) {
        if (s.releasedFrame == frame_) return false;
        s.down = true;
        s.pressedFrame = frame_;
    } else {
        if (s.pressedFrame == frame_) return false;
        s.down = false;
        s.releasedFrame = frame_;
    }
    return true;
}

const Touch& Input::touch(int index) const {
    static const Touch none{};
    return index >= 0 && index < touchCount() ? touches_[static_cast<std::size_t>(index)] : none;
}

bool Input::keyReleasedPastHold(std::string_view name) const {
    // Looks in keys_ directly, since keyState would answer null while held_ is set.
    auto it = keys_.find(name);
    return it != keys_.end() && released(it->second);
}

Touch* Input::findTouch(int fingerId) {
    for (auto& t : touches_)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// False keeps p queued to be tried again next frame, so it must be returned before any delta or
// action is added; true also covers events that are dropped.
bool Input::apply(const Pending& p) {
    switch (p.kind) {
        case Pending::Kind::Touch: {
            auto phase = static_cast<Touch::Phase>(p.phase);
            Touch* t = findTouch(p.id);
            // After an end, the finger's next touch waits for the next frame; stray motion is dropped.
            if (t && t->phase == Touch::Phase::Ended) return phase != Touch::Phase::Began;
            if (!t) {
                if (phase != Touch::Phase::Began) return true;
                touches_.push_back(Touch{p.id, p.value, Vec2(0.0f), Touch::Phase::Began});
                touchFresh_.push_back(1);
                actions_.push_back({PointerAction::Kind::Down, p.id, p.value});
                return true;
            }
            std::size_t i = static_cast<std::size_t>(t - touches_.data());
            // A tap that begins and ends in one batch shows Began for this frame and Ended in the
            // next.
            if (phase == Touch::Phase::Ended && touchFresh_[i]) return false;
            // Adds up over the frame: moves from x 10 to 13 and then 18 give 3 + 5 = 8.
            t->deltaPosition += p.value - t->position;
            t->position = p.value;
            if (phase == Touch::Phase::Ended) {
                t->phase = Touch::Phase::Ended;
                actions_.push_back({PointerAction::Kind::Up, p.id, p.value});
            } else {
                // A touch that moves in its first frame still reads Began, though the Move action
                // is listed.
                if (!touchFresh_[i]) t->phase = Touch::Phase::Moved;
                actions_.push_back({PointerAction::Kind::Move, p.id, p.value});
            }
            return true;
        }
        case Pending::Kind::MouseMove:
            // Needs the old mousePos_, so it runs before the position is replaced.
            mouseDelta_ += p.hasDelta ? p.delta : p.value - mousePos_;
            mousePos_ = p.value;
            if (mouse_[0].down) actions_.push_back({PointerAction::Kind::Move, kMousePointerId, mousePos_});
            return true;
        case Pending::Kind::MouseButton: {
            bool down = p.phase != 0;
            ButtonState& s = mouse_[static_cast<std::size_t>(p.id)];
            // Read before applyButton changes s.down, so a repeated press or release lists no
            // second action.
            bool changes = s.down != down;
            if (!applyButton(s, down)) return false;
            if (changes && p.id == 0)
                actions_.push_back(
                    {down ? PointerAction::Kind::Down : PointerAction::Kind::Up, kMousePointerId, mousePos_});
            return true;
        }
        case Pending::Kind::Key: {
            auto it = keys_.find(std::string_view(p.key));
            if (it == keys_.end()) it = keys_.emplace(p.key, ButtonState{}).first;
            return applyButton(it->second, p.phase != 0);
        }
        case Pending::Kind::Stick:
            sticks_[static_cast<std::size_t>(p.id)] = p.value;
            return true;
        case Pending::Kind::PadButton:
            return applyButton(pad_[static_cast<std::size_t>(p.id)], p.phase != 0);
    }
    return true;
}

const Input::ButtonState* Input::keyState(std::string_view name) const {
    // While held_ is set each key reads as never fed, which makes keyHeld, keyPressed and
    // keyReleased all false.
    if (held_) return nullptr;
    auto it = keys_.find(name);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Input::keyHeld(std::string_view name) const {
    const ButtonState* s = keyState(name);
    return s && held(*s);
}

bool Input::keyPressed(std::string_view name) const {
    const ButtonState* s = keyState(name);
    return s && pressed(*s);
}

bool Input::keyReleased(std::string_view name) const {
    const ButtonState* s = keyState(name);
    return s && released(*s);
}

float Input::keyAxis(std::string_view positive, std::string_view positiveAlt, std::string_view negative,
                     std::string_view negativeAlt) const {
    // Two keys for one direction count once, and opposite directions cancel to 0.
    float v = 0;
    if (keyHeld(positive) || keyHeld(positiveAlt)) v += 1;
    if (keyHeld(negative) || keyHeld(negativeAlt)) v -= 1;
    return v;
}

float Input::axis(std::string_view name) const {
    Caseless eq;
    if (eq(name, "Mouse X")) return mouseDelta().x * mouseSensitivity;
    if (eq(name, "Mouse Y")) return mouseDelta().y * mouseSensitivity;
    bool horizontal = eq(name, "Horizontal");
    if (horizontal || eq(name, "Vertical")) {
        float keys = horizontal ? keyAxis("D", "RightArrow", "A", "LeftArrow")
                                : keyAxis("W", "UpArrow", "S", "DownArrow");
        // Keys win over the stick; opposite keys sum to 0 and so let the stick through.
        if (keys != 0) return keys;
        Vec2 stick = gamepadStick(GamepadStick::Left);
        // The dead zone tests the whole stick, not one axis: at a zone of 0.2, (0.1, 0.9) still
        // gives 0.1 horizontally.
        if (glm::length(stick) < stickDeadZone) return 0;
        return horizontal ? stick.x : stick.y;
    }
    // Warns once per exact spelling, so a name polled each frame doesn't flood the log.
    if (std::none_of(unknownAxesLogged_.begin(), unknownAxesLogged_.end(),
                     [&](const std::string& s) { return s == name; })) {
        unknownAxesLogged_.emplace_back(name);
        Log::warn("unknown input axis \"" + std::string(name) + "\"");
    }
    return 0;
}

void Input::setCursorLocked(bool locked) {
    if (cursorLocked_ == locked) return;
    cursorLocked_ = locked;
    notifyCursor();
}

void Input::setCursorVisible(bool visible) {
    if (cursorVisible_ == visible) return;
    cursorVisible_ = visible;
    notifyCursor();
}

void Input::setCursorHook(CursorHook hook) {
    cursorHook_ = std::move(hook);
    // Tells a new hook the current settings at once, as the setters call it only on a change.
    notifyCursor();
}

void Input::notifyCursor() {
    if (cursorHook_) cursorHook_(cursorLocked_, cursorVisible_);
}

int Input::fingerIdFor(std::int64_t deviceFinger) {
    // Searches all slots for the finger before taking a free one: with slots {free, 77}, finger 77
    // must get 1 again, not 0.
    for (std::size_t i = 0; i < fingerSlots_.size(); ++i)
        if (fingerSlots_[i] == deviceFinger) return static_cast<int>(i);
    for (std::size_t i = 0; i < fingerSlots_.size(); ++i)
        if (fingerSlots_[i] == kFreeSlot) {
            fingerSlots_[i] = deviceFinger;
            return static_cast<int>(i);
        }
    fingerSlots_.push_back(deviceFinger);
    return static_cast<int>(fingerSlots_.size() - 1);
}

void Input::releaseFingerId(std::int64_t deviceFinger) {
    for (auto& s : fingerSlots_)
        if (s == deviceFinger) s = kFreeSlot;
}

}  // namespace th
