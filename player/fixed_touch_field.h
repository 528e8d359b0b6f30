#pragma once
// The touch area: a drag over it is the look input (a per-frame delta in screen pixels), a short tap is
// the game's click. Sits on a UI object whose image takes touches.
#include "platform/core/world.h"
#include "platform/widgets/pointer_event.h"

namespace game {

class rayCastSript;

class FixedTouchField : public th::Component, public th::PointerHandler {
    TH_COMPONENT(FixedTouchField, th::Component)
public:
    // A release this close to the press (pixels, exclusive) is a tap.
    static constexpr float kTapDistance = 10.0f;
    // A release further than this from the press completes the tutorial's look step.
    static constexpr float kLookDragDistance = 3.0f;

    th::Vec2 TouchDist{0.0f};   // look delta of this frame; (0, 0) while nothing is pressed
    th::Vec2 PointerOld{0.0f};  // pointer position at the previous frame
    int PointerId = 0;          // the pointer that pressed the area: finger id, negative for the mouse
    bool Pressed = false;
    th::Vec2 startPos{0.0f};  // where the press began
    float distance = 0;       // between press and release of the last touch
    th::Ref<rayCastSript> rayCaster;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onPointerDown(const th::PointerEvent& e) override;
    void onPointerUp(const th::PointerEvent& e) override;
    void onPointerClick(const th::PointerEvent& e) override;
};

}  // namespace game
