#pragma once
// A control that acts while it is held: its bindings run when a finger presses it and when the finger
// lets go (the furniture turn buttons: turn while held, stop on release).
#include <vector>

#include "platform/widgets/pointer_event.h"
#include "platform/widgets/selectable.h"

namespace game {

class HoldButton : public th::Component, public th::PointerHandler {
    TH_COMPONENT(HoldButton, th::Component)
public:
    std::vector<th::CallBinding> onPressed;
    std::vector<th::CallBinding> onReleased;

    void onPointerDown(const th::PointerEvent&) override;
    void onPointerUp(const th::PointerEvent&) override;
    void onDisable() override;  // a hold that ends with the control hidden still ends
    std::string validate() const override;

private:
    bool held_ = false;
};

}  // namespace game
