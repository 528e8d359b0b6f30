/*
 * Steps an image through a list of sprites on a timer; enabling starts the one routine and
 * disabling stops it, so switching the hand off and on never leaves two running.
 */
#include "ui/tutorial_anim.h"

#include "platform/widgets/graphic.h"

namespace game {

TH_DEFINE_TYPE(TutorialAnim) { t.field("gestureSprites", &TutorialAnim::gestureSprites); }

void TutorialAnim::onEnable() {
    if (!gestureSprites.empty() && node()->getComponent<th::UiImage>()) startRoutine(cycle());
}

void TutorialAnim::onDisable() { stopAllRoutines(); }

th::Routine TutorialAnim::cycle() {
    th::Ref<th::UiImage> image = node()->getComponent<th::UiImage>();
    for (std::size_t i = 0; image && !gestureSprites.empty(); ++i) {
        // Wraps after the last sprite, and also if the list shrank during the wait.
        if (i >= gestureSprites.size()) i = 0;
        image->setSprite(gestureSprites[i]);
        if (gestureSprites.size() == 1) co_return;  // one sprite: nothing to cycle
        co_await th::seconds(kFrameSeconds);
    }
}

}  // namespace game
