#pragma once
// A short vibration on the device's first haptic motor (a phone's vibrator, a pad's rumble); in the
// browser, the page's Vibration API where the browser has one (haptics_browser.cpp).

namespace th {

// Rumbles at strength (0..1) for milliseconds. The device opens on the first call, and only when the
// app's window is up (never in tests without one); with no device nothing happens and false comes
// back, the next calls returning false at once.
bool rumble(float strength, int milliseconds);

}  // namespace th
