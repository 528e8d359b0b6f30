/*
 * Runs the UI in two phases of a frame: the input phase places the anchors and hands pointer
 * actions to the event system, the late phase places them again, lays out lists and scroll views,
 * and fills the draw batch. Layout, drawing and hit tests share one walk over the shown nodes,
 * which carries the clip rect down from the viewports. The viewport list is rebuilt by the layout,
 * so touches are tested against the viewports of the last layout.
 */
#include "platform/widgets/ui_system.h"

#include <algorithm>

#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/widgets/font.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/joystick.h"
#include "platform/widgets/portrait_guard.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"

namespace th {

UiSystem::UiSystem() : events_(*this) {}

UiSystem::~UiSystem() {
    // The renderer was given the address of a member batch, so that pointer must be taken back
    // before the batch goes.
    if (World* w = link_.world())
        if (auto* r = w->service<Renderer>()) r->setUiBatch(nullptr);
}

void UiSystem::install(World& world) {
    link_.release();
    link_.provide<UiSystem>(world, this);
    link_.provide<EventSystem>(world, &events_);
    link_.onPhase(Phase::Input, [this] {
        placeAnchors();  // a new screen takes effect before this frame's touches are routed
        routeInput(*link_.world());
    });
    // The order matters: stacks and scroll views need the stretched rects, and the batch draws
    // what they have placed. Anchors are placed a second time for nodes added since the input
    // phase.
    link_.onPhase(Phase::Late, [this] {
        placeAnchors();
        layout();
        fillBatch();
    });
    // Canvases enabled before this point found no UiSystem to register with. One that is already
    // in the list is not added twice.
    world.forEachNode([this](Node& n) {
        for (const auto& c : n.components())
            if (auto* canvas = componentOf<Canvas>(*c); canvas && canvas->isActiveAndEnabled())
                addCanvas(canvas);
        return true;
    });
}

UiSpace UiSystem::space() const {
    const Screen* screen = link_.world() ? link_.world()->service<Screen>() : nullptr;
    return screen ? screen->space() : UiSpace{};
}

void UiSystem::placeAnchors() {
    UiSpace s = space();
    // At the reference screen every shift is zero: nothing to do once they have been put back.
    Rect safe = s.safeRect();
    bool reference = s.canvas == UiSpace::kReference && safe.min == Vec2(0.0f) && safe.max == s.canvas;
    // On any other screen the walk runs on each call, so new nodes and changed anchors are picked
    // up as well.
    if (reference && anchorsAtReference_) return;
    anchorsAtReference_ = reference;
    for (Canvas* c : rootCanvases()) layoutAnchors(*c->node(), s);
}

void UiSystem::routeInput(World& w) {
    auto* in = w.service<Input>();
    // Each input frame is routed once, even if the phase runs again before the input moves on.
    if (!in || in->frame() == routedFrame_) return;
    routedFrame_ = in->frame();
    for (const PointerAction& a : in->pointerActions()) events_.handle(a);
}

void UiSystem::addCanvas(Canvas* c) {
    for (const auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.push_back(c);
}

void UiSystem::removeCanvas(Canvas* c) {
    // Entries whose canvas no longer exists are swept out along with c.
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
                    canvases_.end());
}

const std::vector<Canvas*>& UiSystem::rootCanvases() const {
    // The result is a shared buffer that the next call overwrites, so callers must finish their
    // loop before anything asks for the roots again.
    roots_.clear();
    for (const auto& r : canvases_) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        bool nested = false;  // a canvas inside another one draws as part of it
        for (Node* p = c->node()->parent(); p && !nested; p = p->parent())
            nested = componentOf<Canvas>(*p) != nullptr;
        if (!nested) roots_.push_back(c);
    }
    // The stable sort keeps canvases of equal sortOrder in the order they were registered.
    std::stable_sort(roots_.begin(), roots_.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return roots_;
}

bool UiSystem::isViewport(const Node& n) const {
    return std::find(viewports_.begin(), viewports_.end(), &n) != viewports_.end();
}

// Shown nodes depth first in drawing order; fn(node, clip) returns whether to go on into the children.
template <class Visit>
void UiSystem::visit(Node& n, Clip clip, Visit& fn) const {
    // The callback gets the clip of the node's ancestors; a viewport's own rect applies only to
    // what is below it.
    if (!n.shown() || !fn(n, clip)) return;
    if (isViewport(n)) {
        Rect r = uiRectOf(n);
        // Nested viewports narrow the clip: 0 to 100 and 50 to 150 on an axis leave 50 to 100.
        // With no area left the whole subtree is skipped.
        clip = {true, clip.on ? intersect(clip.rect, r) : r};
        if (!hasArea(clip.rect)) return;
    }
    for (std::size_t i = 0; i < n.childCount(); ++i) visit(*n.child(i), clip, fn);
}

void UiSystem::layout() {
    stacks_.clear();
    views_.clear();
    bars_.clear();
    auto collect = [this](Node& n, const Clip&) {
        for (const auto& c : n.components()) {
            if (!c->enabled()) continue;
            Component* p = c.get();
            if (auto* s = componentOf<VerticalLayout>(*p))
                stacks_.push_back(s);
            else if (auto* v = componentOf<ScrollView>(*p))
                views_.push_back(v);
            else if (auto* b = componentOf<Scrollbar>(*p))
                bars_.push_back(b);
        }
        return true;
    };
    // Emptied before the walk, as an old viewport with no area would hide its children from the
    // collection.
    viewports_.clear();
    for (Canvas* c : rootCanvases()) visit(*c->node(), Clip{}, collect);
    // The walk lists a parent before its children, so going backwards gives an inner stack its
    // fitted height before the outer one places it.
    for (auto it = stacks_.rbegin(); it != stacks_.rend(); ++it) (*it)->layout();  // inner stacks first
    // Scroll views come after the stacks because the extent of their content depends on the
    // stacked heights, and before the bars because a view can write its bar's value.
    for (ScrollView* v : views_) {
        v->layout();
        viewports_.push_back(v->viewportNode());
    }
    for (Scrollbar* b : bars_) b->layoutHandle();
}

void UiSystem::fillBatch() {
    batch_.clear();
    World* world = link_.world();
    Renderer* renderer = world ? world->service<Renderer>() : nullptr;
    if (world) {
        FontLibrary& fonts = world->ensureService<FontLibrary>();
        if (renderer) fonts.setPixelScale(renderer->uiScale());  // text for the screen
        // A scene's first frame shows every text as it will stay; after it, a new size of a face is
        // baked in the background while the nearest baked one stands in, so no frame waits for it.
        const std::uint64_t scenes = world->scenesLoaded();
        fonts.setBakeInBackground(scenes == scenesAtLastBatch_);
        scenesAtLastBatch_ = scenes;
    }
    auto draw = [this](Node& n, const Clip& clip) {
        UiDrawTarget target{batch_, clip.on ? clip.rect : Rect{}};
        // A disabled graphic is passed over, but the walk still goes on into the node's children.
        for (const auto& c : n.components())
            if (auto* g = componentOf<Graphic>(*c); g && g->enabled()) g->draw(target);
        return true;
    };
    for (Canvas* c : rootCanvases()) visit(*c->node(), Clip{}, draw);
    // The renderer gets a pointer and the batch stays owned here. Handing it over on each fill
    // also reaches a renderer that was added later.
    if (renderer) renderer->setUiBatch(&batch_);
}

Node* UiSystem::raycast(Vec2 position) const {
    Node* hit = nullptr;
    auto test = [&](Node& n, const Clip& clip) {
        // Outside the clip the whole subtree is left out, since its children are clipped at least
        // as tightly.
        if (clip.on && !clip.rect.contains(position)) return false;
        for (const auto& c : n.components()) {
            auto* g = componentOf<Graphic>(*c);
            Rect r = g ? g->rect() : Rect{};
            // A graphic scaled to nothing (a panel hidden by a zero scale) takes no touches.
            bool hasArea = r.max.x > r.min.x && r.max.y > r.min.y;
            if (g && g->enabled() && g->raycastTarget() && hasArea && r.contains(position)) {
                // The walk follows the drawing order and does not stop at a hit, so a later node,
                // drawn on top, replaces an earlier one. The break only ends the search through
                // this node's components.
                hit = &n;
                break;
            }
        }
        return true;
    };
    for (Canvas* c : rootCanvases()) visit(*c->node(), Clip{}, test);
    return hit;
}

const Node* UiSystem::clippedBy(const Node& n, Vec2 position) const {
    // Starts at the parent because a viewport does not clip its own node, as in visit. The nearest
    // ancestor that cuts the position off is returned, and null means none does.
    for (const Node* p = n.parent(); p; p = p->parent())
        if (isViewport(*p) && !uiRectOf(*p).contains(position)) return p;
    return nullptr;
}

void registerWidgetTypes() {
    registerType<Canvas>();
    registerType<UiRect>();
    registerType<Graphic>();
    registerType<UiImage>();
    registerType<Text>();
    registerType<Selectable>();
    registerType<Button>();
    registerType<Toggle>();
    registerType<Scrollbar>();
    registerType<ScrollView>();
    registerType<VerticalLayout>();
    registerType<Joystick>();
    registerType<PortraitGuard>();
}

}  // namespace th
