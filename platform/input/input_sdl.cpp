// SDL events to Input feeds. Only the desktop and phone front ends link this; headless runs feed Input
// directly.
#include <SDL.h>

#include <string>

#include "platform/input/input.h"

namespace th {

namespace {

// Our key names by scancode, so WASD keeps its place on any keyboard layout.
std::string keyName(SDL_Scancode sc) {
    // The letter, digit and function-key scancodes each form an unbroken run in SDL, so an offset
    // is enough: SDL_SCANCODE_D is 3 past A and gives "D". SDL numbers 0 after 9, outside the 1..9
    // run, so it has its own case in the switch.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return std::string(1, char('A' + (sc - SDL_SCANCODE_A)));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return std::string(1, char('1' + (sc - SDL_SCANCODE_1)));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return "F" + std::to_string(1 + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return "0";
        case SDL_SCANCODE_SPACE:
            return "Space";
        case SDL_SCANCODE_ESCAPE:
            return "Escape";
        case SDL_SCANCODE_AC_BACK:
            return "Escape";  // a phone's back key is the game's back key
        case SDL_SCANCODE_RETURN:
            return "Return";
        case SDL_SCANCODE_TAB:
            return "Tab";
        case SDL_SCANCODE_BACKSPACE:
            return "Backspace";
        case SDL_SCANCODE_LSHIFT:
            return "LeftShift";
        case SDL_SCANCODE_RSHIFT:
            return "RightShift";
        case SDL_SCANCODE_LCTRL:
            return "LeftControl";
        case SDL_SCANCODE_RCTRL:
            return "RightControl";
        case SDL_SCANCODE_LALT:
            return "LeftAlt";
        case SDL_SCANCODE_RALT:
            return "RightAlt";
        case SDL_SCANCODE_UP:
            return "UpArrow";
        case SDL_SCANCODE_DOWN:
            return "DownArrow";
        case SDL_SCANCODE_LEFT:
            return "LeftArrow";
        case SDL_SCANCODE_RIGHT:
            return "RightArrow";
        default:
            // Other keys go by SDL's own name for them. SDL answers with an empty string rather
            // than null when it has none, so the std::string is never built from null.
            return SDL_GetScancodeName(sc);
    }
}

// The two halves of the range differ by one, so each has its own divisor: -32768 gives exactly -1
// and 32767 exactly 1.
float axisValue(Sint16 v) { return v < 0 ? v / 32768.0f : v / 32767.0f; }

// An axis event reports one axis, but a stick is fed as a pair, so both axes are read back from
// the controller. With a null pad nothing is fed.
void readStick(Input& in, SDL_GameController* pad, GamepadStick stick) {
    if (!pad) return;
    bool left = stick == GamepadStick::Left;
    float x = axisValue(
        SDL_GameControllerGetAxis(pad, left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX));
    float y = axisValue(
        SDL_GameControllerGetAxis(pad, left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY));
    // SDL's stick y grows downward and ours upward: a stick pushed fully up reads -32768, becomes
    // -1 and is fed as +1.
    in.feedGamepadStick(stick, {x, -y});
}

void padButton(Input& in, Uint8 button, bool down) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            in.feedGamepadButton(GamepadButton::A, down);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            in.feedGamepadButton(GamepadButton::B, down);
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            in.feedGamepadButton(GamepadButton::Back, down);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            in.feedGamepadButton(GamepadButton::Start, down);
            break;
        default:
            break;
    }
}

}  // namespace

void Input::pumpSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat sends further key-downs while a key is held. They are dropped so that
            // one physical press is fed as one down and one up.
            if (!e.key.repeat) feedKey(keyName(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION: {
            // Mouse motion that SDL makes up from a finger still moves the pointer position, so the
            // mouse position follows the first finger as on phones; its buttons are ignored below.
            Vec2 pos = space_.windowToUi({float(e.motion.x), float(e.motion.y)});
            // Both ends of the motion are mapped and then subtracted, so the delta is in reference
            // pixels too. It comes from xrel and yrel because in relative mode x and y can stay
            // put while the mouse moves.
            feedMouseMove(pos, pos - space_.windowToUi({float(e.motion.x - e.motion.xrel),
                                                        float(e.motion.y - e.motion.yrel)}));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The finger behind this button is already fed as a touch; as the left button acts as
            // a finger too, one tap would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // The position goes first so the press lands where the click was. The zero delta keeps
            // this correction from counting as mouse motion on the axes.
            feedMouseMove(space_.windowToUi({float(e.button.x), float(e.button.y)}), Vec2(0.0f));
            if (e.button.button == SDL_BUTTON_LEFT) feedMouseButton(MouseButton::Left, down);
            if (e.button.button == SDL_BUTTON_RIGHT) feedMouseButton(MouseButton::Right, down);
            if (e.button.button == SDL_BUTTON_MIDDLE) feedMouseButton(MouseButton::Middle, down);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: 0.5 across a window 800 wide
            // is 400.
            Vec2 px{e.tfinger.x * space_.window.x, e.tfinger.y * space_.window.y};
            int id = fingerIdFor(static_cast<std::int64_t>(e.tfinger.fingerId));
            Touch::Phase phase = e.type == SDL_FINGERDOWN ? Touch::Phase::Began
                                 : e.type == SDL_FINGERUP ? Touch::Phase::Ended
                                                          : Touch::Phase::Moved;
            feedTouch(id, phase, space_.windowToUi(px));
            // The id is freed only after the Ended touch was fed under it; from here on a new
            // finger may take it.
            if (phase == Touch::Phase::Ended) releaseFingerId(static_cast<std::int64_t>(e.tfinger.fingerId));
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // SDL sends a controller's events only once it is open. Here which is a device index,
            // while the later controller events carry an instance id, by which SDL finds the open
            // handle again, so none is stored.
            SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
                SDL_GameControllerClose(pad);
            // Feeding rest values keeps a stick or button held at the moment of unplugging from
            // staying held.
            feedGamepadStick(GamepadStick::Left, Vec2(0.0f));
            feedGamepadStick(GamepadStick::Right, Vec2(0.0f));
            for (GamepadButton b :
                 {GamepadButton::A, GamepadButton::B, GamepadButton::Back, GamepadButton::Start})
                feedGamepadButton(b, false);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.caxis.which);
            bool left =
                e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY;
            bool right =
                e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY;
            if (left) readStick(*this, pad, GamepadStick::Left);
            if (right) readStick(*this, pad, GamepadStick::Right);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            padButton(*this, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int dw = e.window.data1, dh = e.window.data2;
                // Event sizes are in window units, while the drawable may be larger on a
                // high-density screen, such as 1600x1200 for an 800x600 window. If the window is
                // not found, the event size serves for both.
                if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID))
                    SDL_GL_GetDrawableSize(w, &dw, &dh);
                space_ = UiSpace::fit({float(dw), float(dh)}, {float(e.window.data1), float(e.window.data2)},
                                      space_.safeArea);
            }
            break;
        default:
            break;
    }
}

void Input::applyCursorToSdl(bool locked, bool visible) {
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    // The lock wins over visibility: locked and visible together still hide the cursor.
    SDL_ShowCursor(visible && !locked ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace th
