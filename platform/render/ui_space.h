#pragma once
// The UI reference space: 1280 x 720, origin bottom left, y up, fitted into the window with one
// uniform scale and centred (bars at the sides or top and bottom when the aspect differs).
#include <algorithm>

#include "platform/core/math.h"

namespace th {

struct UiSpace {
    static constexpr Vec2 kReference{1280.0f, 720.0f};

    float scale = 1;
    Vec2 offset{0.0f};  // drawable pixels from the bottom left to the reference origin
    Vec2 drawable{kReference};
    Vec2 window{kReference};

    // drawable: render target pixels; window: the units pointer positions come in (they differ on
    // high-density screens).
    static UiSpace fit(Vec2 drawablePixels, Vec2 windowUnits) {
        UiSpace s;
        s.drawable = glm::max(drawablePixels, Vec2(1.0f));
        s.window = glm::max(windowUnits, Vec2(1.0f));
        s.scale = std::min(s.drawable.x / kReference.x, s.drawable.y / kReference.y);
        s.offset = (s.drawable - kReference * s.scale) * 0.5f;
        return s;
    }

    // A pointer position (window units, origin top left, y down) to UI space.
    Vec2 windowToUi(Vec2 p) const {
        Vec2 px = p * (drawable / window);
        return (Vec2(px.x, drawable.y - px.y) - offset) / scale;
    }
    // A UI point to drawable pixels, origin bottom left.
    Vec2 uiToDrawable(Vec2 ui) const { return offset + ui * scale; }
};

}  // namespace th
