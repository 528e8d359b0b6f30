#pragma once
// Lists: a vertical stacking layout, scroll bars and a scroll view that clips and drags its content.
// The UI system lays these out once a frame, before drawing (stacks first, then scroll views, then
// scroll bar handles).
#include <functional>
#include <vector>

#include "platform/core/node.h"
#include "platform/widgets/pointer_event.h"

namespace th {

// Stacks the shown children that have a UiRect from the top of this rect downwards, in sibling order;
// each child keeps its own x. With fitHeight the rect's height follows the stack (give it pivot y = 1
// so it grows downwards).
class VerticalLayout : public Component {
    TH_COMPONENT(VerticalLayout, Component)
public:
    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    bool fitHeight = false;

    void layout();
};

class Scrollbar : public Component, public PointerHandler {
    TH_COMPONENT(Scrollbar, Component)
public:
    enum Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<Node> handle;
    int direction = BottomToTop;
    bool interactable = true;

    float value() const { return value_; }
    void setValue(float v);  // clamped to [0, 1]; listeners run when it changes
    void setValueWithoutNotify(float v);
    float size() const { return size_; }  // the handle's share of the bar, [0, 1]
    void setSize(float s);
    void addListener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }

    // Places and sizes the handle's rect inside the bar's rect.
    void layoutHandle();

    bool takesDrag() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    bool vertical() const { return direction == BottomToTop || direction == TopToBottom; }
    bool reversed() const { return direction == RightToLeft || direction == TopToBottom; }
    float along(Vec2 p) const { return vertical() ? p.y : p.x; }
    float value_ = 0;
    float size_ = 0.2f;
    std::vector<std::function<void(float)>> listeners_;
};

// A window onto a taller content: the viewport (this node's rect unless set) clips the drawing and the
// touches of everything below it; a vertical drag moves the content between its top and its bottom
// bound. The content's extent is its own rect together with the rects of its shown descendants.
class ScrollView : public Component, public PointerHandler {
    TH_COMPONENT(ScrollView, Component)
public:
    Ref<Node> content;
    Ref<Node> viewport;
    Ref<Node> verticalScrollbar;  // a node with a Scrollbar; kept in step both ways

    // 1: the content's top at the viewport's top; 0: its bottom at the viewport's bottom.
    float verticalNormalizedPosition() const { return position_; }
    void setVerticalNormalizedPosition(float p);
    // Reference pixels the content can move (0 when it fits the viewport), as of the last layout.
    float scrollRange() const { return range_; }

    Node* viewportNode() const { return viewport ? viewport.get() : node(); }
    void layout();

    bool takesDrag() const override { return true; }
    void onDrag(const PointerEvent& e) override;

private:
    float position_ = 1;
    float range_ = 0;
    float barValueSet_ = -1;  // the scroll bar value this view last wrote
};

}  // namespace th
