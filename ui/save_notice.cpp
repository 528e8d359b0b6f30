/*
 * Polls the store's notice serial and, when it changes, shows the card with the new text or hides
 * it if the notice is empty. A deadline or Dismiss puts the card away.
 */
#include "ui/save_notice.h"

#include "platform/store/store.h"

namespace game {

TH_DEFINE_TYPE(SaveNotice) {
    t.field("card", &SaveNotice::card);
    t.field("text", &SaveNotice::text);
    t.field("showSeconds", &SaveNotice::showSeconds);
    t.method("Dismiss", &SaveNotice::Dismiss);
}

void SaveNotice::Dismiss() {
    if (card) card->setActive(false);
    hideAt_ = -1;
}

void SaveNotice::update() {
    const th::Store* store = world().service<th::Store>();
    if (!store || !card) return;
    const double now = world().time().unscaledTime;
    if (store->noticeSerial() != seenSerial_) {
        seenSerial_ = store->noticeSerial();
        const bool show = !store->notice().empty();
        if (show && text) text->setText(store->notice());
        card->setActive(show);
        // A value of -1 means no deadline; with 12 seconds, a notice seen at 100 hides at 112.
        hideAt_ = show && showSeconds > 0 ? now + showSeconds : -1;
    } else if (hideAt_ >= 0 && now >= hideAt_) {
        card->setActive(false);
        hideAt_ = -1;
    }
}

}  // namespace game
