#pragma once
// The game's on-screen joystick: the platform's fixed joystick plus the release report. When the finger
// leaves the stick after dragging it further than kReleaseReportDistance from the base's centre, the
// tutorial's walking step is done. Derived rather than a listener beside it, so a scene places one
// component and the report cannot be left out.
#include "platform/widgets/joystick.h"

namespace game {

class FixedJoystick : public th::Joystick {
    TH_COMPONENT(FixedJoystick, th::Joystick)
public:
    static constexpr float kReleaseReportDistance = 60.0f;  // reference pixels, exclusive

protected:
    void onReleased() override;
};

}  // namespace game
