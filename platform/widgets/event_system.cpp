/*
 * Turns pointer downs, moves and releases into hook calls on node components. A down raycasts the
 * UI, climbs from the hit to the node that takes the press and the one that takes drags, and keeps
 * both in an entry for that pointer id. Later moves and the release work from that entry and do
 * nothing without one.
 */
#include "platform/widgets/event_system.h"

#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"

namespace th {

Node* EventSystem::receiver(Node* hit, bool drag) {
    for (Node* n = hit; n; n = n->parent()) {
        for (const auto& c : n->components()) {
            if (!c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && (!drag || h->takesDrag())) return n;
        }
        // The canvas node itself has been tried by now; only its ancestors are left out.
        if (componentOf<Canvas>(*n)) break;  // events stay inside their UI tree
    }
    return nullptr;
}

void EventSystem::send(Node* n, Hook hook, const PointerEvent& e) {
    if (!n) return;
    // By index: a hook may add components to the node.
    for (std::size_t i = 0; i < n->components().size(); ++i) {
        // Each component is checked right before its call, so one that an earlier hook disabled is
        // skipped.
        Component* c = n->components()[i].get();
        if (c->isActiveAndEnabled()) (c->*hook)(e);
    }
}

EventSystem::Pointer* EventSystem::find(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

Node* EventSystem::pressedBy(int pointerId) const {
    for (const auto& p : pointers_)
        if (p.id == pointerId) return p.press.get();
    return nullptr;
}

void EventSystem::handle(const PointerAction& a) {
    switch (a.kind) {
        case PointerAction::Kind::Down:
            down(a.pointerId, a.position);
            break;
        case PointerAction::Kind::Move:
            move(a.pointerId, a.position);
            break;
        case PointerAction::Kind::Up:
            up(a.pointerId, a.position);
            break;
    }
}

void EventSystem::down(int id, Vec2 pos) {
    if (Pointer* old = find(id)) up(id, old->last);  // a lost release: end the old press first
    Node* hit = ui_.raycast(pos);
    Node* press = receiver(hit, false);
    Node* drag = receiver(hit, true);
    if (!drag) drag = press;
    auto* sel = press ? componentOf<Selectable>(*press) : nullptr;
    selected_ = sel && sel->isActiveAndEnabled() && sel->interactable() ? press : nullptr;

    Pointer p;
    p.id = id;
    p.press = press;
    p.drag = drag;
    p.pressPosition = p.last = pos;
    p.dragging = drag == press;  // the pressed node's own drags follow from the start
    pointers_.push_back(p);

    PointerEvent e{id, pos, pos, Vec2(0.0f), hit, press};
    send(press, &Component::onPointerDown, e);
}

void EventSystem::move(int id, Vec2 pos) {
    Pointer* p = find(id);
    if (!p) return;
    Vec2 delta = pos - p->last;
    p->last = pos;
    Node* drag = p->drag.get();
    if (!drag) return;
    if (!p->dragging) {
        // last has already moved on, so travel held back here is not sent as delta later: with a
        // threshold of 10, three moves of 4 in one direction give one drag with delta 4, though
        // pos is 12 from pressPosition.
        if (glm::length(pos - p->pressPosition) < dragThreshold) return;
        p->dragging = true;
        if (Node* press = p->press.get()) {  // the drag belongs to an enclosing taker: no click
            PointerEvent e{id, pos, p->pressPosition, delta, ui_.raycast(pos), press};
            // Cleared before the hook runs, so pressedBy() gives null inside it and the later
            // release sends neither up nor click.
            p->press = nullptr;
            p->clickable = false;
            send(press, &Component::onPointerUp, e);
        }
    }
    PointerEvent e{id, pos, p->pressPosition, delta, ui_.raycast(pos), p->press.get()};
    send(drag, &Component::onDrag, e);
}

void EventSystem::up(int id, Vec2 pos) {
    Pointer* found = find(id);
    if (!found) return;
    // Copied and erased before the hooks run, so pressedBy() no longer finds this press inside
    // them.
    Pointer p = *found;
    pointers_.erase(pointers_.begin() + (found - pointers_.data()));
    Node* hit = ui_.raycast(pos);
    Node* press = p.press.get();
    PointerEvent e{id, pos, p.pressPosition, pos - p.last, hit, press};
    send(press, &Component::onPointerUp, e);
    // receiver() runs after the up hook, so a node whose handlers that hook disabled gets no
    // click.
    if (press && p.clickable && receiver(hit, false) == press) send(press, &Component::onPointerClick, e);
}

}  // namespace th
