#pragma once

namespace game {

// Registers the component types of the menus and tutorial (TutorialAnim).
void registerUiTypes();

}  // namespace game
