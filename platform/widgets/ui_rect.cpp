/*
 * Works out rects in UI units and fits a canvas tree to the present screen. The walk goes from
 * parent to child with two frames, the parent's rect as it is now and as authored, and turns their
 * difference at the anchors into a layout shift on the node and a stretch on its rect. Parents
 * must come first, since a child's frame is built from the stretch just set.
 */
#include "platform/widgets/ui_rect.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/widgets/ui_system.h"

namespace th {

TH_DEFINE_TYPE(Canvas) { t.field("sortOrder", &Canvas::sortOrder); }

void Canvas::onEnable() {
    // Without a UiSystem service nothing is registered here; UiSystem::install collects the
    // canvases that are already enabled.
    if (auto* ui = world().service<UiSystem>()) ui->addCanvas(this);
}

void Canvas::onDisable() {
    if (auto* ui = world().service<UiSystem>()) ui->removeCanvas(this);
}

TH_DEFINE_TYPE(UiRect) {
    t.field("size", &UiRect::size)
        .field("pivot", &UiRect::pivot)
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("safeArea", &UiRect::safeArea);
}

Rect UiRect::worldRect() const {
    Vec3 p = node()->position();
    Vec3 s = node()->lossyScale();
    // Negative sizes count as zero and mirrored scales by their magnitude, so min never exceeds
    // max. Position (100, 50), size (40, 20), pivot (0.5, 0) and scale 2 give (60, 50) to (140,
    // 90).
    Vec2 extent = glm::max(rectSize(), Vec2(0.0f)) * glm::abs(Vec2(s.x, s.y));
    Rect r;
    r.min = Vec2(p.x, p.y) - pivot * extent;
    r.max = r.min + extent;
    return r;
}

Rect uiRectOf(const Node& n) {
    if (auto* r = componentOf<UiRect>(n)) return r->worldRect();
    Vec3 p = n.position();
    return {Vec2(p.x, p.y), Vec2(p.x, p.y)};
}

namespace {

// Where a node's children lay out: its rect now and as authored, in its own space (relative to its
// position, unscaled).
struct Frame {
    Rect now;
    Rect authored;
};

Vec2 pointIn(const Rect& r, Vec2 t) { return r.min + (r.max - r.min) * t; }
Rect moved(const Rect& r, Vec2 d) { return {r.min + d, r.max + d}; }
Vec2 flat(Vec3 v) { return {v.x, v.y}; }

void layoutChildren(Node& n, const Frame& f, const Rect& safe) {
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        Node& c = *n.child(i);
        auto* r = componentOf<UiRect>(c);
        if (!r) {
            c.setLayoutShift(Vec3(0.0f));
            Vec2 p = flat(c.localPosition());
            layoutChildren(c, {moved(f.now, -p), moved(f.authored, -p)}, safe);
            continue;
        }
        Rect now = f.now;
        if (r->safeArea) {
            // The safe rect is in UI units and the frame is relative to n, hence the move. If the
            // two do not overlap, the full frame stays.
            Rect inside = intersect(now, moved(safe, -flat(n.position())));
            if (hasArea(inside)) now = inside;
        }
        // Each anchor point moves with the parent's frame; the rect's edges keep their distance to it.
        Vec2 low = pointIn(now, r->anchorMin) - pointIn(f.authored, r->anchorMin);
        Vec2 high = pointIn(now, r->anchorMax) - pointIn(f.authored, r->anchorMax);
        // Take a parent 1280 wide as authored and 1600 now, centred on its position. Anchors at 0
        // and 1 give low -160 and high 160: stretch 320 and, with pivot 0.5, shift 0. Both anchors
        // at 1 give stretch 0 and shift 160.
        Vec2 stretch = high - low;
        Vec2 shift = low + r->pivot * stretch;
        r->setStretch(stretch);
        c.setLayoutShift({shift.x, shift.y, 0.0f});
        layoutChildren(c, {r->localRect(), r->authoredRect()}, safe);
    }
}

}  // namespace

void layoutAnchors(Node& canvas, const UiSpace& space) {
    Vec2 p = flat(canvas.position());
    Rect reference{Vec2(0.0f), UiSpace::kReference};
    layoutChildren(canvas, {moved(space.canvasRect(), -p), moved(reference, -p)}, space.safeRect());
}

Rect intersect(const Rect& a, const Rect& b) { return {glm::max(a.min, b.min), glm::min(a.max, b.max)}; }

Node* createUiNode(Node& parent, std::string name, Vec2 localPos, Vec2 size) {
    Node* n = parent.world().createNode(std::move(name), &parent);
    n->setLocalPosition({localPos.x, localPos.y, 0});
    n->addComponent<UiRect>()->size = size;
    return n;
}

}  // namespace th
