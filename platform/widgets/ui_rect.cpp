#include "platform/widgets/ui_rect.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/widgets/ui_system.h"

namespace th {

TH_DEFINE_TYPE(Canvas) { t.field("sortOrder", &Canvas::sortOrder); }

void Canvas::onEnable() {
    if (auto* ui = world().service<UiSystem>()) ui->addCanvas(this);
}

void Canvas::onDisable() {
    if (auto* ui = world().service<UiSystem>()) ui->removeCanvas(this);
}

TH_DEFINE_TYPE(UiRect) { t.field("size", &UiRect::size).field("pivot", &UiRect::pivot); }

Rect UiRect::worldRect() const {
    Vec3 p = node()->position();
    Vec3 s = node()->lossyScale();
    Vec2 extent = glm::max(size, Vec2(0.0f)) * glm::abs(Vec2(s.x, s.y));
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

Rect intersect(const Rect& a, const Rect& b) { return {glm::max(a.min, b.min), glm::min(a.max, b.max)}; }

Node* createUiNode(Node& parent, std::string name, Vec2 localPos, Vec2 size) {
    Node* n = parent.world().createNode(std::move(name), &parent);
    n->setLocalPosition({localPos.x, localPos.y, 0});
    n->addComponent<UiRect>()->size = size;
    return n;
}

}  // namespace th
