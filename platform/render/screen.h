#pragma once
// The screen the game runs on, as its front end reports it (world.service<Screen>): size in render
// pixels and pointer units, and the safe-area insets that notches, rounded corners and gesture bars
// leave. The UI lays out against it, the renderer scales to it and input maps pointers through it.
// Front ends call the setters whenever the window or the phone turns; nothing else writes it.
#include <cstdint>

#include "platform/core/ui_space.h"

namespace th {

class Screen {
public:
    void setSize(Vec2 drawablePixels, Vec2 windowUnits) {
        set(UiSpace::fit(drawablePixels, windowUnits, space_.safeArea));
    }
    void setSafeArea(Insets windowUnits) { set(UiSpace::fit(space_.drawable, space_.window, windowUnits)); }

    const UiSpace& space() const { return space_; }
    bool portrait() const { return space_.portrait(); }
    // Bumped on every change, so layout can tell a new screen from the same one.
    std::uint64_t version() const { return version_; }

private:
    void set(const UiSpace& s) {
        if (s.drawable == space_.drawable && s.window == space_.window && s.safeArea == space_.safeArea)
            return;
        space_ = s;
        ++version_;
    }
    UiSpace space_;
    std::uint64_t version_ = 1;
};

}  // namespace th
