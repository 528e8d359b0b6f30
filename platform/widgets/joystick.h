#pragma once
// The fixed on-screen joystick: the stick's base is this node's rect, the handle follows the finger
// within handleRange of the base's half size. One finger drives it at a time.
#include <functional>
#include <vector>

#include "platform/core/node.h"
#include "platform/widgets/pointer_event.h"

namespace th {

class Joystick : public Component, public PointerHandler {
    TH_COMPONENT(Joystick, Component)
public:
    enum AxisOptions { Both, Horizontal, Vertical };

    Ref<Node> handle;
    float handleRange = 1;  // how far the handle travels, in base half sizes
    float deadZone = 0;     // readings shorter than this are 0
    int axisOptions = Both;
    bool snapX = false;
    bool snapY = false;
    // Reference pixels between the finger and the base's centre at the last drag.
    float distance = 0;

    // The stick's reading in [-1, 1], length at most 1, 0 inside the dead zone, restricted by
    // axisOptions; 0 once released.
    Vec2 input() const { return input_; }
    // The reading of one axis; with snapping on for it only -1, 0 or +1: 0 while the stick points within
    // 22.5 degrees of the other axis, else the sign.
    float horizontal() const { return snapX ? snap(input_.x, input_.y) : input_.x; }
    float vertical() const { return snapY ? snap(input_.y, input_.x) : input_.y; }
    Vec2 direction() const { return {horizontal(), vertical()}; }
    bool held() const { return pointerId_ != kNoPointer; }

    // Runs after each release, once the reading and the handle are back at the centre.
    void addReleaseListener(std::function<void()> fn) { releaseListeners_.push_back(std::move(fn)); }

    bool takesDrag() const override { return true; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;  // a hidden stick reads 0 (no release report)

    static float snap(float value, float other);

protected:
    // The game's release report: after each release, once the reset and the release listeners ran.
    virtual void onReleased() {}

private:
    static constexpr int kNoPointer = -1000000;
    void reset();
    Vec2 input_{0.0f};
    int pointerId_ = kNoPointer;
    std::vector<std::function<void()>> releaseListeners_;
};

}  // namespace th
