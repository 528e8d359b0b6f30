#include "ui/ui_types.h"

#include "ui/tutorial_anim.h"

namespace game {

void registerUiTypes() { th::registerType<TutorialAnim>(); }

}  // namespace game
