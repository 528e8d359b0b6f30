#pragma once

namespace game {

// Registers the component types of the menus and tutorial (TutorialAnim, SaveNotice).
void registerUiTypes();

}  // namespace game
