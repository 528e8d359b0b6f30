#pragma once
// The UI's place in the scene: a Canvas marks the root of a UI tree, and every UI object carries a
// UiRect. UI world positions are reference pixels (1280 x 720, origin bottom left, y up); a node's
// world position is the place of its rect's pivot, and the node's scale scales the rect.
#include "platform/core/node.h"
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
    Vec2 size{100.0f, 100.0f};
    Vec2 pivot{0.5f, 0.5f};  // (0, 0) bottom left, (1, 1) top right

    // Reference pixels, after the node's world position and scale.
    Rect worldRect() const;
    // In the node's own (unscaled) space, relative to its position.
    Rect localRect() const { return {-pivot * size, (Vec2(1.0f) - pivot) * size}; }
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
// Intersection; empty (min > max) when the two do not overlap.
Rect intersect(const Rect& a, const Rect& b);
inline bool hasArea(const Rect& r) { return r.max.x > r.min.x && r.max.y > r.min.y; }

}  // namespace th
