#pragma once
// The UI service: keeps the canvases, routes the frame's pointer actions (Phase::Input, after Input),
// lays out lists and scroll views and fills the UI batch in hierarchy order, later siblings on top
// (Phase::Late). When a Renderer service exists it is handed the batch each frame, and text is baked
// for the renderer's UI scale.
//
// It may end before or after its World; it takes its batch back from the renderer when it goes first.
#include <memory>
#include <vector>

#include "platform/core/ui_space.h"
#include "platform/core/world.h"
#include "platform/render/image.h"
#include "platform/widgets/event_system.h"

namespace th {

class Canvas;
class VerticalLayout;
class ScrollView;
class Scrollbar;

class UiSystem {
public:
    UiSystem();
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // Registers the UiSystem and EventSystem services and the two phase steps; takes in the canvases
    // already in the world.
    void install(World& world);

    EventSystem& events() { return events_; }
    const UiBatch& batch() const { return batch_; }

    void placeAnchors();  // every anchored rect for the world's Screen (the reference without one)
    void layout();        // stacks, then scroll views, then scroll bar handles
    void fillBatch();     // the draw list of every shown graphic
    // The topmost shown raycast target at a position (reference pixels), honouring scroll view clips.
    Node* raycast(Vec2 position) const;
    // The scroll view viewport around n that clips it away at a position (reference pixels), or null.
    const Node* clippedBy(const Node& n, Vec2 position) const;

    void addCanvas(Canvas* c);
    void removeCanvas(Canvas* c);

private:
    struct Clip {
        bool on = false;
        Rect rect;
    };
    template <class Visit>
    void visit(Node& n, Clip clip, Visit& fn) const;
    const std::vector<Canvas*>& rootCanvases() const;
    bool isViewport(const Node& n) const;
    UiSpace space() const;
    void routeInput(World& w);

    ServiceLink link_;  // the world that steps it
    EventSystem events_;
    UiBatch batch_;
    std::uint64_t scenesAtLastBatch_ = 0;
    std::vector<Ref<Canvas>> canvases_;
    mutable std::vector<Canvas*> roots_;
    std::vector<VerticalLayout*> stacks_;
    std::vector<ScrollView*> views_;
    std::vector<Scrollbar*> bars_;
    std::vector<const Node*> viewports_;
    std::uint64_t routedFrame_ = 0;
    bool anchorsAtReference_ = true;
};

// Registers every widget component type for scene files.
void registerWidgetTypes();

}  // namespace th
