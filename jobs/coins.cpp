// The coin balance and buying plaster buckets with it.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/controller_helpers.h"
#include "jobs/task_lists.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"

namespace game {

int rayCastSript::AppAmount() const { return prefs().getInt(progress::kAmount); }

void rayCastSript::addAppAmount(int v) {
    // Kept within the stored 32-bit range rather than wrapping round.
    std::int64_t sum = std::int64_t(AppAmount()) + v;
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    prefs().setInt(progress::kAmount, std::int32_t(sum));
}

void rayCastSript::getBucket() {
    playSound("Sounds/Pick");
    click = false;
    show(BucketPurchaseConfirmation, !shown(BucketPurchaseConfirmation));
}

void rayCastSript::BuyBucket() {
    if (AppAmount() < bucketPrice) {
        show(BucketPurchaseConfirmation, false);
        show(paintCoinsPopup, true);
        invoke("HidePaintCoinsPopup", 1.0);
    } else if (!plasterBucket) {
        th::Log::error("rayCastSript: no plasterBucket template; nothing is bought");
    } else {
        // At the top of the scene, not in the house: a bought bucket outlives a house switch.
        Node* bucket = world().instantiate(*plasterBucket);
        // Placed before it is shown, whether or not the template is kept inactive.
        bucket->setActive(false);
        addAppAmount(-bucketPrice);
        if (Cash) Cash->setText(std::to_string(AppAmount()));
        th::Log::info("Show Ad");
        Node* cam = mainCamera();
        th::Vec3 eye = cam ? cam->position() : node()->position();
        bucket->setPosition(eye + 0.3f * node()->forward());
        bucket->setActive(true);
        show(BucketPurchaseConfirmation, false);
        if (text) text->setText("");
    }
    playSound("Sounds/Pick");
}

void rayCastSript::HidePaintCoinsPopup() { show(paintCoinsPopup, false); }

}  // namespace game
