#include "game/game_types.h"

#include "game/global_values.h"
#include "game/hold_button.h"
#include "game/home_scene.h"
#include "game/ray_cast_sript.h"
#include "jobs/jobs_types.h"
#include "player/player_types.h"
#include "ui/ui_types.h"
#include "world/world_types.h"

namespace game {

void registerGameTypes() {
    th::registerType<GlobalValues>();
    th::registerType<HomeScene>();
    th::registerType<HoldButton>();
    th::registerType<AdsCalling>();
    th::registerType<rayCastSript>();
    registerJobsTypes();
    registerPlayerTypes();
    registerUiTypes();
    registerWorldTypes();
}

}  // namespace game
