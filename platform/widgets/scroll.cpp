/*
 * Stacks children in a column, maps a scrollbar's value to its handle, and slides a scroll view's
 * content. Pointer handlers change just the stored value or position; the layout methods turn
 * those into node positions. ScrollView::layout() also exchanges state with its bar: it takes over
 * a value the bar was moved to, then writes back size and value for layoutHandle() to use.
 */
#include "platform/widgets/scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/ui_rect.h"

namespace th {

TH_DEFINE_TYPE(VerticalLayout) {
    t.field("spacing", &VerticalLayout::spacing)
        .field("paddingTop", &VerticalLayout::paddingTop)
        .field("paddingBottom", &VerticalLayout::paddingBottom)
        .field("fitHeight", &VerticalLayout::fitHeight);
}

void VerticalLayout::layout() {
    auto* self = componentOf<UiRect>(*node());
    if (!self) return;
    auto childHeight = [](const Node& ch, const UiRect& r) {
        return std::max(r.rectSize().y, 0.0f) * std::abs(ch.localScale().y);
    };
    if (fitHeight) {
        float total = paddingTop + paddingBottom;
        int count = 0;
        for (std::size_t i = 0; i < node()->childCount(); ++i) {
            Node* ch = node()->child(i);
            if (!ch->activeSelf()) continue;
            // Spacing goes between children, not before the first: three of height 40 with spacing
            // 10 and paddings of 5 make 150.
            if (auto* r = componentOf<UiRect>(*ch)) total += childHeight(*ch, *r) + (count++ ? spacing : 0);
        }
        // The stretch part is subtracted because size comes on top of it: a total of 150 with a
        // stretch of 100 needs a size of 50. This must precede the localRect() read below.
        self->size.y = total - self->stretch().y;
    }
    float cursor = self->localRect().max.y - paddingTop;  // this node's own space
    int count = 0;
    for (std::size_t i = 0; i < node()->childCount(); ++i) {
        Node* ch = node()->child(i);
        if (!ch->activeSelf()) continue;
        auto* r = componentOf<UiRect>(*ch);
        if (!r) continue;
        if (count++) cursor -= spacing;
        float h = childHeight(*ch, *r);
        Vec3 p = ch->localPosition();
        // Converts the child's top edge to its pivot: with cursor 100, height 40 and pivot 0.5, y
        // is 80 before the layout shift is taken off.
        float y = cursor - (1 - r->pivot.y) * h - ch->layoutShift().y;
        if (p.y != y) ch->setLocalPosition({p.x, y, p.z});
        cursor -= h;
    }
}

TH_DEFINE_TYPE(Scrollbar) {
    t.field("handle", &Scrollbar::handle)
        .field("direction", &Scrollbar::direction)
        .field("interactable", &Scrollbar::interactable)
        .field("value", &Scrollbar::value_)
        .field("size", &Scrollbar::size_);
}

void Scrollbar::setValueWithoutNotify(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }

void Scrollbar::setValue(float v) {
    float before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping, so pushing further against an end notifies nobody.
    if (value_ == before) return;
    // Listeners added during the calls wait for the next change, and each runs from a copy in case
    // the vector grows.
    std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n && i < listeners_.size(); ++i) {
        auto fn = listeners_[i];
        if (fn) fn(value_);
    }
}

void Scrollbar::setSize(float s) { size_ = std::clamp(s, 0.0f, 1.0f); }

void Scrollbar::layoutHandle() {
    Node* h = handle.get();
    if (!h) return;
    auto* hr = componentOf<UiRect>(*h);
    if (!hr) return;
    Rect bar = uiRectOf(*node());
    float length = along(bar.max) - along(bar.min);
    float handleLength = length * size_;
    // A bar of length 200 with size 0.25 has a handle of 50 and 150 of travel; value 0.5 puts it
    // 75 from the start.
    float offset = (reversed() ? 1 - value_ : value_) * (length - handleLength);
    float start = along(bar.min) + offset;
    Vec3 scale = h->lossyScale();
    int axis = vertical() ? 1 : 0;
    float s = std::abs(scale[axis]);
    // Lengths here are in the bar's world units, so the handle's scale is divided out; a zero
    // scale leaves the size alone.
    if (s > 0) hr->size[axis] = handleLength / s - hr->stretch()[axis];
    Vec3 p = h->position();
    float want = start + hr->pivot[axis] * handleLength;
    if (p[axis] != want) {
        p[axis] = want;
        h->setPosition(p);
    }
}

void Scrollbar::onPointerDown(const PointerEvent& e) {
    if (!interactable) return;
    Rect bar = uiRectOf(*node());
    if (Node* h = handle.get(); h && uiRectOf(*h).contains(e.position)) return;  // a drag of the handle
    float length = along(bar.max) - along(bar.min);
    float travel = length * (1 - size_);
    if (travel <= 0) return;
    // Centres the handle on the press: at 100 along a 200 long bar with size 0.25, (100 - 25) /
    // 150 gives 0.5.
    float v = (along(e.position) - along(bar.min) - length * size_ * 0.5f) / travel;
    setValue(reversed() ? 1 - v : v);
}

void Scrollbar::onDrag(const PointerEvent& e) {
    if (!interactable) return;
    Rect bar = uiRectOf(*node());
    float travel = (along(bar.max) - along(bar.min)) * (1 - size_);
    if (travel <= 0) return;
    // Dividing by the travel makes the handle move as far as the pointer does, until setValue()
    // clamps.
    float dv = along(e.delta) / travel;
    setValue(value_ + (reversed() ? -dv : dv));
}

TH_DEFINE_TYPE(ScrollView) {
    t.field("content", &ScrollView::content)
        .field("viewport", &ScrollView::viewport)
        .field("verticalScrollbar", &ScrollView::verticalScrollbar)
        .field("verticalNormalizedPosition", &ScrollView::position_);
}

void ScrollView::setVerticalNormalizedPosition(float p) { position_ = std::clamp(p, 0.0f, 1.0f); }

namespace {
// Descendants may hang below the content's own rect, so the search goes all the way down. An
// inactive node hides its whole subtree; one without a UiRect is still searched.
void lowestBottom(const Node& n, float& bottom) {
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        const Node* ch = n.child(i);
        if (!ch->activeSelf()) continue;
        if (auto* r = componentOf<UiRect>(*ch)) bottom = std::min(bottom, r->worldRect().min.y);
        lowestBottom(*ch, bottom);
    }
}
}  // namespace

void ScrollView::layout() {
    Node* c = content.get();
    if (!c) return;
    Rect view = uiRectOf(*viewportNode());
    Rect extent = uiRectOf(*c);
    float bottom = extent.min.y;
    lowestBottom(*c, bottom);
    float height = extent.max.y - bottom;
    float viewHeight = view.max.y - view.min.y;
    range_ = std::max(0.0f, height - viewHeight);

    Scrollbar* bar = verticalScrollbar ? componentOf<Scrollbar>(*verticalScrollbar) : nullptr;
    // A value other than the one written last time means someone else moved the bar, and it then
    // overrides position_.
    if (bar && barValueSet_ >= 0 && bar->value() != barValueSet_)
        position_ = bar->value();  // the bar was moved

    // Position 1 aligns the tops; at 0 with a range of 300 the content's top sits 300 above the
    // view's, which brings its lowest edge to the view's bottom.
    float wantTop = view.max.y + (1 - position_) * range_;
    float move = wantTop - extent.max.y;
    if (std::abs(move) > 1e-4f) c->setPosition(c->position() + Vec3(0, move, 0));

    if (bar) {
        // The handle shows the visible share: a view of 200 over content of 500 gives 0.4.
        bar->setSize(height > 0 ? std::min(1.0f, viewHeight / height) : 1.0f);
        bar->setValueWithoutNotify(position_);
        barValueSet_ = bar->value();
    }
}

void ScrollView::onDrag(const PointerEvent& e) {
    if (range_ <= 0) return;
    // Dragging up by 30 with a range of 300 lowers the position by 0.1, so the next layout()
    // raises the content by the same 30.
    setVerticalNormalizedPosition(position_ - e.delta.y / range_);
}

}  // namespace th
