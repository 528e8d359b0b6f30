/*
 * Runs one list of bindings on press and another on release, with held_ pairing the two so that a
 * release without a press does nothing.
 */
#include "game/hold_button.h"

namespace game {

TH_DEFINE_TYPE(HoldButton) {
    t.field("onPressed", &HoldButton::onPressed).field("onReleased", &HoldButton::onReleased);
}

void HoldButton::onPointerDown(const th::PointerEvent&) {
    held_ = true;
    for (const auto& b : onPressed) th::invokeBinding(b);
}

void HoldButton::onPointerUp(const th::PointerEvent&) {
    if (!held_) return;
    // Cleared before the bindings run, so one that disables this control cannot release it again
    // through onDisable.
    held_ = false;
    for (const auto& b : onReleased) th::invokeBinding(b);
}

void HoldButton::onDisable() {
    if (held_) onPointerUp({});
}

std::string HoldButton::validate() const {
    for (const auto* list : {&onPressed, &onReleased})
        for (const auto& b : *list)
            if (std::string e = th::checkBinding(b); !e.empty()) return e;
    return {};
}

}  // namespace game
