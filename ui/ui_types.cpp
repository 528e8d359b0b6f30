/*
 * Makes the three component types known to the type registry in one call.
 */
#include "ui/ui_types.h"

#include "ui/render_scale_setting.h"
#include "ui/save_notice.h"
#include "ui/tutorial_anim.h"

namespace game {

void registerUiTypes() {
    th::registerType<TutorialAnim>();
    th::registerType<RenderScaleSetting>();
    th::registerType<SaveNotice>();
}

}  // namespace game
