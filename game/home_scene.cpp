/*
 * Schedules LoadScene by its registered name after delay seconds, which then loads scene 1.
 */
#include "game/home_scene.h"

namespace game {

TH_DEFINE_TYPE(HomeScene) { t.field("delay", &HomeScene::delay).method("LoadScene", &HomeScene::LoadScene); }

void HomeScene::start() { invoke("LoadScene", delay); }

void HomeScene::LoadScene() { world().loadScene(1); }

}  // namespace game
