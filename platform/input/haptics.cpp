/*
 * Plays simple rumbles on SDL's first haptic device, which rumble() opens through device() on
 * first use and which stays open for later calls.
 */
#include "platform/input/haptics.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace th {

namespace {
// Kept open for the app's life; SDL_Quit closes it.
struct Device {
    SDL_Haptic* haptic = nullptr;
    bool tried = false;
};

SDL_Haptic* device() {
    static Device d;
    if (d.tried) return d.haptic;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;  // no app window yet: try again later
    // Set before the attempt, so a failure is remembered too and later calls return null without
    // asking SDL again.
    d.tried = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_NumHaptics() < 1) return nullptr;
    d.haptic = SDL_HapticOpen(0);
    if (d.haptic && SDL_HapticRumbleInit(d.haptic) != 0) {
        Log::info(std::string("haptics: no rumble on this device: ") + SDL_GetError());
        SDL_HapticClose(d.haptic);
        d.haptic = nullptr;
    }
    return d.haptic;
}
}  // namespace

bool rumble(float strength, int milliseconds) {
    SDL_Haptic* h = device();
    if (!h) return false;
    // A negative length becomes 0 here, as the unsigned cast would turn it into a huge one.
    return SDL_HapticRumblePlay(h, std::clamp(strength, 0.0f, 1.0f), Uint32(std::max(milliseconds, 0))) == 0;
}

}  // namespace th
