#pragma once
// The UI's place in the scene: a Canvas marks the root of a UI tree and covers the whole screen, and
// every UI object carries a UiRect. UI world positions are UI units (platform/core/ui_space.h:
// origin at the screen's bottom left, y up); a node's world position is the place of its rect's pivot,
// and the node's scale scales the rect.
//
// Anchors: each rect is authored against the 1280 x 720 reference, where its parent's rect has its
// authored size. On another screen its anchor points (anchorMin and anchorMax, 0..1 of the parent's
// rect) move with the parent's edges and keep their distance to the rect's edges: anchors at a corner
// hug that corner, anchors apart stretch the rect, the default (0.5, 0.5) stays centred. The layout
// applies this as the node's layout shift and the rect's stretch, so positions that code and tweens
// set keep working. A node without a UiRect passes its parent's frame on to its children.
#include "platform/core/node.h"
#include "platform/core/ui_space.h"
#include "platform/render/image.h"

namespace th {

class Canvas : public Component {
    TH_COMPONENT(Canvas, Component)
public:
    int sortOrder = 0;  // canvases draw in this order, the highest on top; equal ones in hierarchy order

    void onEnable() override;
    void onDisable() override;
};

class UiRect : public Component {
    TH_COMPONENT(UiRect, Component)
public:
    Vec2 size{100.0f, 100.0f};  // as authored; stretched axes grow by stretch() on other screens
    Vec2 pivot{0.5f, 0.5f};     // (0, 0) bottom left, (1, 1) top right
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    // The anchors refer to the parent's frame less the screen's safe-area insets: for controls and text
    // of a parent that covers the screen, kept clear of notches and gesture bars.
    bool safeArea = false;

    Vec2 stretch() const { return stretch_; }
    void setStretch(Vec2 s) { stretch_ = s; }  // the layout's
    Vec2 rectSize() const { return size + stretch_; }
    // UI units, after the node's world position and scale.
    Rect worldRect() const;
    // In the node's own (unscaled) space, relative to its position.
    Rect localRect() const { return {-pivot * rectSize(), (Vec2(1.0f) - pivot) * rectSize()}; }
    // The same at the reference layout.
    Rect authoredRect() const { return {-pivot * size, (Vec2(1.0f) - pivot) * size}; }
    // Anchors at 0 and 1 on both axes: the rect fills its parent.
    void stretchToParent() {
        anchorMin = Vec2(0.0f);
        anchorMax = Vec2(1.0f);
    }

private:
    Vec2 stretch_{0.0f};
};

// The first component of n that is a T, found by its reflected type: far cheaper than a dynamic_cast,
// which the per-frame UI walk would otherwise pay for every component of every node.
template <class T>
T* componentOf(const Node& n) {
    const TypeInfo& want = T::staticType();
    for (const auto& c : n.components())
        if (c->type().isA(want)) return static_cast<T*>(c.get());
    return nullptr;
}
template <class T>
T* componentOf(Component& c) {
    return c.type().isA(T::staticType()) ? static_cast<T*>(&c) : nullptr;
}

// The world rect of a node's UiRect; an empty rect at the node's position when it has none.
Rect uiRectOf(const Node& n);

// A new UI object under parent, at localPos (reference pixels from the parent's place) with a rect of
// size: how code builds interfaces of its own (advert overlays, dialogs, demos).
Node* createUiNode(Node& parent, std::string name, Vec2 localPos, Vec2 size);
// Applies the anchors of every rect under a root canvas, shown or hidden, for the screen in space: the
// canvas covers space's whole canvas; safe-area rects keep inside its safe rect.
void layoutAnchors(Node& canvas, const UiSpace& space);
// Intersection; empty (min > max) when the two do not overlap.
Rect intersect(const Rect& a, const Rect& b);
inline bool hasArea(const Rect& r) { return r.max.x > r.min.x && r.max.y > r.min.y; }

}  // namespace th
