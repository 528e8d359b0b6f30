#pragma once
// What the parts of the interface built in code share (the share dialog, the test adverts' overlay,
// the feedback layer): the game's panel colours and two small builders for a picture and a label.
#include "platform/core/math.h"
#include "platform/widgets/graphic.h"

namespace th {
class Node;
}

namespace game::ui {

inline constexpr th::Color kInk{0.17f, 0.23f, 0.33f, 1};      // text on light panels
inline constexpr th::Color kPanel{1, 0.98f, 0.95f, 1};        // the panels' paper
inline constexpr th::Color kConfirm{0.35f, 0.76f, 0.45f, 1};  // go-ahead buttons, the task bar
inline constexpr th::Color kCancel{0.93f, 0.39f, 0.32f, 1};   // close and cancel buttons

// A picture on n in colour c; a sprite path (nine-sliced by border UI units) or a plain colour.
th::UiImage* image(th::Node* n, th::Color c, const char* sprite = nullptr, float border = 0);

// A text on a new child of parent, named name, at pos with size.
th::Text* label(th::Node* parent, const char* name, th::Vec2 pos, th::Vec2 size, float fontSize, th::Color c,
                th::TextAlign align = th::TextAlign::MiddleCenter, bool bold = false);

}  // namespace game::ui
