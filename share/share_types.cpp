/*
 * Registers Test with the platform's types through one free function.
 */
#include "share/share_types.h"

#include "share/screenshot_share.h"

namespace game {

void registerShareTypes() { th::registerType<Test>(); }

}  // namespace game
