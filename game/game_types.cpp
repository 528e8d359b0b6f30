/*
 * Fills the engine's type registry in one call: eight component types are registered directly,
 * then one registrar per subsystem adds the rest.
 */
#include "game/game_types.h"

#include "ads/ads_types.h"
#include "game/feedback.h"
#include "game/global_values.h"
#include "game/hold_button.h"
#include "game/home_scene.h"
#include "game/prompt_backdrop.h"
#include "game/ray_cast_sript.h"
#include "game/tool_motion.h"
#include "jobs/jobs_types.h"
#include "player/player_types.h"
#include "share/share_types.h"
#include "ui/ui_types.h"
#include "world/world_types.h"

namespace game {

void registerGameTypes() {
    th::registerType<GlobalValues>();
    th::registerType<HomeScene>();
    th::registerType<HoldButton>();
    th::registerType<FeedbackFx>();
    th::registerType<ToolMotion>();
    th::registerType<PromptBackdrop>();
    // rayCastSript derives from AdsCalling, so the base is registered just ahead of it.
    th::registerType<AdsCalling>();
    th::registerType<rayCastSript>();
    registerJobsTypes();
    registerPlayerTypes();
    registerUiTypes();
    registerWorldTypes();
    registerAdsTypes();
    registerShareTypes();
}

}  // namespace game
