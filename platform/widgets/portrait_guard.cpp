/*
 * Checks the screen's orientation on awake and every update, and passes it to hold(), which acts
 * on changes.
 */
#include "platform/widgets/portrait_guard.h"

#include "platform/core/world.h"
#include "platform/render/screen.h"

namespace th {

TH_DEFINE_TYPE(PortraitGuard) { t.field("panel", &PortraitGuard::panel); }

void PortraitGuard::awake() {
    // Hidden directly, as hold(false) returns early while nothing is held.
    if (Node* p = panel.get()) p->setActive(false);
    update();
}

void PortraitGuard::update() {
    const Screen* screen = world().service<Screen>();
    hold(screen && screen->portrait());
}

void PortraitGuard::onDisable() { hold(false); }

void PortraitGuard::hold(bool on) {
    // Without this, a second hold(true) would save the 0 set below as heldScale_.
    if (on == holding_) return;
    holding_ = on;
    Time& t = world().time();
    if (on) {
        heldScale_ = t.timeScale;
        t.timeScale = 0;
    } else {
        t.timeScale = heldScale_;
    }
    if (Node* p = panel.get()) p->setActive(on);
}

}  // namespace th
