/*
 * Completes the second tutorial step when the stick is released past the limit; a scene without a
 * controller is tolerated.
 */
#include "player/fixed_joystick.h"

#include "game/ray_cast_sript.h"
#include "player/controller_lookup.h"

namespace game {

TH_DEFINE_TYPE(FixedJoystick) {}

void FixedJoystick::onReleased() {
    if (distance <= kReleaseReportDistance) return;
    if (rayCastSript* controller = findGameController(world())) controller->SecondTutorialCompleted();
}

}  // namespace game
