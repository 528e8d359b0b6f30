// A short vibration in the browser: the page's Vibration API (navigator.vibrate) where the browser has
// one (Chrome on Android; not Safari, nor a desktop without a vibrator), nothing where it has none.
// Browsers allow it only after the player's first tap on the page, and have no strength for it.
#include <emscripten.h>

#include <algorithm>

#include "platform/input/haptics.h"

namespace th {

namespace {
EM_JS(int, pageVibrate, (int milliseconds), {
    if (typeof navigator == "undefined" || typeof navigator.vibrate != "function") return 0;
    try {
        return navigator.vibrate(milliseconds) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
}  // namespace

bool rumble(float strength, int milliseconds) {
    if (strength <= 0 || milliseconds <= 0) return false;
    return pageVibrate(std::min(milliseconds, 2000)) != 0;
}

}  // namespace th
