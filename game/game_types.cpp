#include "game/game_types.h"

#include "game/global_values.h"
#include "game/home_scene.h"

namespace game {

void registerGameTypes() {
    th::registerType<GlobalValues>();
    th::registerType<HomeScene>();
}

}  // namespace game
