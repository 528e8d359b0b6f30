#pragma once
// Input devices: touches, mouse, keys by name, named axes, gamepad and the cursor lock.
//
// Front ends (the SDL window, the automation console) feed what happened at any time between frames;
// beginFrame() (run by the world in Phase::Input once install() was called) turns it into the
// state of the new frame. Each press and each release is seen in a frame of its own: when a key, a
// button or a finger goes down and up again between the same two frames, the press shows in the next
// frame and the release in the one after, so no tap is ever lost.
//
// Positions are UI reference pixels (see platform/core/ui_space.h). On the desktop the mouse's left
// button acts as one finger (pointer id -1 in pointer actions); touch screens give fingers with ids >= 0.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ui_space.h"
#include "platform/core/world.h"

union SDL_Event;

namespace th {

class World;

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    int fingerId = 0;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};  // since the previous frame
    Phase phase = Phase::Began;
};

enum class MouseButton { Left, Right, Middle };
enum class GamepadStick { Left, Right };
enum class GamepadButton { A, B, Back, Start };

// One pointer action of this frame, in the order it happened; the UI event system routes these.
struct PointerAction {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    int pointerId = -1;  // finger id, or -1 for the mouse's left button
    Vec2 position{0.0f};
};

class Input {
public:
    static constexpr int kMousePointerId = -1;

    Input() = default;
    ~Input();  // before or after its World
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Registers as the world's Input service and advances the frame state in Phase::Input. Install it
    // before anything else that reads input in that phase (the UI event system).
    void install(World& world);

    // Feeding. Stationary touches need not be fed; Moved or Ended of a finger that is not down is
    // ignored, and Began of one that is down counts as Moved.
    void feedTouch(int fingerId, Touch::Phase phase, Vec2 position);
    // The mouse moved to position; the motion for "Mouse X" / "Mouse Y" is the change of position, or
    // delta when given (relative motion while the cursor is locked and the position stays put).
    void feedMouseMove(Vec2 position);
    void feedMouseMove(Vec2 position, Vec2 delta);
    void feedMouseButton(MouseButton button, bool down);
    // Key names: "A".."Z", "0".."9", "Space", "Escape", "Return", "Tab", "Backspace", "LeftShift",
    // "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "UpArrow", "DownArrow",
    // "LeftArrow", "RightArrow", "F1".."F12". Names compare without regard to case.
    void feedKey(std::string_view name, bool down);
    void feedGamepadStick(GamepadStick stick, Vec2 value);  // each axis in [-1, 1], y up
    void feedGamepadButton(GamepadButton button, bool down);
    // Translates one SDL event (keys, mouse, fingers, game controllers, window size); in input_sdl.cpp.
    void pumpSdlEvent(const SDL_Event& event);

    // Applies what was fed since the last call; the previous frame's presses, releases, motion and
    // ended touches are dropped.
    void beginFrame();

    // Touches of this frame, in the order they began; an Ended one is listed for its last frame. An
    // index outside [0, touchCount()) reads a default touch rather than failing.
    int touchCount() const { return held_ ? 0 : static_cast<int>(touches_.size()); }
    const Touch& touch(int index) const;

    Vec2 mousePosition() const { return mousePos_; }
    Vec2 mouseDelta() const { return held_ ? Vec2(0.0f) : mouseDelta_; }  // reference pixels this frame
    bool mouseHeld(MouseButton b) const { return !held_ && held(mouse_[idx(b)]); }
    bool mousePressed(MouseButton b) const { return !held_ && pressed(mouse_[idx(b)]); }
    bool mouseReleased(MouseButton b) const { return !held_ && released(mouse_[idx(b)]); }

    bool keyHeld(std::string_view name) const;
    bool keyPressed(std::string_view name) const;   // went down this frame
    bool keyReleased(std::string_view name) const;  // went up this frame

    // While input is held for an overlay (a full-screen advert over the game), every read above and
    // below is at rest: no touches, mouse buttons or motion, keys, gamepad; every axis reads 0. The
    // pointer actions still reach the UI event system, which gives them to the topmost widget, the
    // overlay; the overlay reads its keys with keyReleasedPastHold.
    void holdForOverlay(bool on) { held_ = on; }
    bool heldForOverlay() const { return held_; }
    bool keyReleasedPastHold(std::string_view name) const;

    // "Mouse X" / "Mouse Y": mouse motion this frame x mouseSensitivity (y up); "Horizontal" /
    // "Vertical": -1, 0 or +1 from A/D, W/S and the arrow keys, else the gamepad's left stick. An
    // unknown name reads 0 and writes one log line.
    float axis(std::string_view name) const;

    Vec2 gamepadStick(GamepadStick s) const {
        return held_ ? Vec2(0.0f) : sticks_[static_cast<std::size_t>(s)];
    }
    bool gamepadHeld(GamepadButton b) const { return !held_ && held(pad_[idx(b)]); }
    bool gamepadPressed(GamepadButton b) const { return !held_ && pressed(pad_[idx(b)]); }
    bool gamepadReleased(GamepadButton b) const { return !held_ && released(pad_[idx(b)]); }
    bool gamepadReleasedPastHold(GamepadButton b) const { return released(pad_[idx(b)]); }

    const std::vector<PointerAction>& pointerActions() const { return actions_; }
    std::uint64_t frame() const { return frame_; }  // counts beginFrame() calls

    // Cursor lock and visibility; the hook (the desktop front end's) is called at once and on change.
    void setCursorLocked(bool locked);
    bool cursorLocked() const { return cursorLocked_; }
    void setCursorVisible(bool visible);
    bool cursorVisible() const { return cursorVisible_; }
    using CursorHook = std::function<void(bool locked, bool visible)>;
    void setCursorHook(CursorHook hook);
    // The desktop hook: relative mouse mode while locked, the cursor shown or hidden; in input_sdl.cpp.
    static void applyCursorToSdl(bool locked, bool visible);

    // Where the reference space sits in the window (the renderer's mapping); converts the window
    // positions of device events. pumpSdlEvent refreshes it when the window changes size.
    void setUiSpace(const UiSpace& space) { space_ = space; }
    const UiSpace& uiSpace() const { return space_; }

    // Device finger ids (any 64-bit value) to small ids: the lowest id not held by a finger still down.
    int fingerIdFor(std::int64_t deviceFinger);
    void releaseFingerId(std::int64_t deviceFinger);

    // Settings.
    float mouseSensitivity = 0.1f;  // axis units per reference pixel of mouse motion
    float stickDeadZone = 0.2f;     // gamepad stick readings shorter than this count as 0

private:
    struct ButtonState {
        bool down = false;
        std::uint64_t pressedFrame = 0;
        std::uint64_t releasedFrame = 0;
    };
    struct Pending {
        enum class Kind { Touch, MouseMove, MouseButton, Key, Stick, PadButton };
        explicit Pending(Kind k) : kind(k) {}
        Kind kind;
        int id = 0;        // finger, button, stick
        int phase = 0;     // Touch::Phase, or 1 = down / 0 = up
        Vec2 value{0.0f};  // position, stick value
        Vec2 delta{0.0f};
        bool hasDelta = false;
        std::string key;
    };
    struct Caseless {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    template <class E>
    static std::size_t idx(E e) {
        return static_cast<std::size_t>(e);
    }
    bool held(const ButtonState& s) const { return s.down; }
    bool pressed(const ButtonState& s) const { return s.pressedFrame == frame_; }
    bool released(const ButtonState& s) const { return s.releasedFrame == frame_; }
    // False when the change must wait for the next frame (the opposite change happened this frame).
    bool applyButton(ButtonState& s, bool down);
    bool apply(const Pending& p);
    Touch* findTouch(int fingerId);
    const ButtonState* keyState(std::string_view name) const;
    float keyAxis(std::string_view positive, std::string_view positiveAlt, std::string_view negative,
                  std::string_view negativeAlt) const;
    void notifyCursor();

    std::uint64_t frame_ = 1;
    std::vector<Pending> pending_;
    std::vector<Touch> touches_;
    std::vector<char> touchFresh_;  // per touch: it began this frame
    std::vector<PointerAction> actions_;
    Vec2 mousePos_{0.0f};
    Vec2 mouseDelta_{0.0f};
    std::array<ButtonState, 3> mouse_{};
    std::array<ButtonState, 4> pad_{};
    std::array<Vec2, 2> sticks_{Vec2(0.0f), Vec2(0.0f)};
    std::unordered_map<std::string, ButtonState, Caseless, Caseless> keys_;
    mutable std::vector<std::string> unknownAxesLogged_;
    std::vector<std::int64_t> fingerSlots_;  // index = small id; a free slot holds kFreeSlot
    ServiceLink link_;                       // the world that steps it
    bool held_ = false;
    bool cursorLocked_ = false;
    bool cursorVisible_ = true;
    CursorHook cursorHook_;
    UiSpace space_;
};

}  // namespace th
