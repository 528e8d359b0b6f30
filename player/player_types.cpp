/*
 * Hands the player's five component classes to the type registry one by one, so a new player
 * component needs its own line here.
 */
#include "player/player_types.h"

#include "player/first_person_controller.h"
#include "player/fixed_joystick.h"
#include "player/fixed_touch_field.h"
#include "player/joystick_movement.h"
#include "player/player_settings.h"

namespace game {

void registerPlayerTypes() {
    th::registerType<FirstPersonController>();
    th::registerType<FixedTouchField>();
    th::registerType<FixedJoystick>();
    th::registerType<joystickMovement>();
    th::registerType<PlayerSettings>();
}

}  // namespace game
