#pragma once
// The UI space: the interface is authored for a 1280 x 720 landscape reference and scaled by one
// uniform factor so the reference fits the screen: by height on screens as wide as 16:9 or wider, by
// width on narrower ones (4:3 tablets). The canvas is the whole screen in UI units, origin bottom
// left, y up: 1600 x 720 on a 20:9 phone, 1280 x 960 at 4:3. Anchored rects (platform/widgets)
// place themselves in it.
#include <algorithm>

#include "platform/core/math.h"

namespace th {

// A rectangle in screen pixels (or UI units), origin bottom left, y up.
struct Rect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

// Distances in from each edge of the screen, in window units (what the platform reports: SDL's
// display usable bounds, the browser's env(safe-area-inset-*)).
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

struct UiSpace {
    static constexpr Vec2 kReference{1280.0f, 720.0f};

    float scale = 1;          // drawable pixels per UI unit
    Vec2 canvas{kReference};  // the screen in UI units
    Vec2 drawable{kReference};
    Vec2 window{kReference};
    Insets safeArea;  // window units

    // drawable: render target pixels; window: the units pointer positions come in (they differ on
    // high-density screens).
    static UiSpace fit(Vec2 drawablePixels, Vec2 windowUnits, Insets safe = {}) {
        UiSpace s;
        s.drawable = glm::max(drawablePixels, Vec2(1.0f));
        s.window = glm::max(windowUnits, Vec2(1.0f));
        s.scale = std::min(s.drawable.x / kReference.x, s.drawable.y / kReference.y);
        s.canvas = s.drawable / s.scale;
        s.safeArea = safe;
        return s;
    }

    bool portrait() const { return drawable.y > drawable.x; }
    Rect canvasRect() const { return {Vec2(0.0f), canvas}; }
    // The part of the canvas inside the safe-area insets (all of it when the insets leave nothing).
    Rect safeRect() const {
        Vec2 k = canvas / window;  // UI units per window unit
        Rect r{Vec2(safeArea.left, safeArea.bottom) * k, canvas - Vec2(safeArea.right, safeArea.top) * k};
        if (r.max.x <= r.min.x || r.max.y <= r.min.y) return canvasRect();
        return r;
    }

    // A pointer position (window units, origin top left, y down) to UI units and back.
    Vec2 windowToUi(Vec2 p) const {
        Vec2 ui = p * (canvas / window);
        return {ui.x, canvas.y - ui.y};
    }
    Vec2 uiToWindow(Vec2 ui) const { return Vec2(ui.x, canvas.y - ui.y) * (window / canvas); }
    // A UI point to drawable pixels, origin bottom left.
    Vec2 uiToDrawable(Vec2 ui) const { return ui * scale; }
};

}  // namespace th
