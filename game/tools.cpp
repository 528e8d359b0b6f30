// The tool menu: hands, mop and plastering trowel.
#include "game/controller_helpers.h"
#include "game/ray_cast_sript.h"

namespace game {

void rayCastSript::setHandActive() {
    playSound("Sounds/Pick");
    set_itTrue(hands.get(), hand_btn.get());
    // The click is dropped so that the tap which picked the tool does not also start an action on
    // the object in view, where CleanDirt and the plaster handlers read the same flag.
    click = false;
}

void rayCastSript::setMopActive() {
    playSound("Sounds/Pick");
    set_itTrue(mop.get(), mop_btn.get());
    click = false;
}

void rayCastSript::setTrowlerActive() {
    playSound("Sounds/Pick");
    set_itTrue(p_trowler.get(), trowler_btn.get());
    click = false;
}

// Works as a toggle on _p1: one call takes out the given tool and leaves only its button, the next
// brings back the three buttons to choose from.
void rayCastSript::set_itTrue(Node* tool, Node* button) {
    if (_p1) {
        show(hands, false);
        show(mop, false);
        show(p_trowler, false);
        if (tool) tool->setActive(true);
        deactivateOthers(button);
    } else {
        show(hand_btn, true);
        show(mop_btn, true);
        show(trowler_btn, true);
        show(p_trowler, false);
        show(BucketPurchaseConfirmation, false);
    }
    _p1 = !_p1;
    // Comes after both branches because it reads the trowel state they have just set.
    show(Bucket_btn, shown(p_trowler));
}

void rayCastSript::deactivateOthers(Node* button) {
    // All three are hidden before one is shown again, so a null button leaves none of them up.
    show(hand_btn, false);
    show(mop_btn, false);
    show(trowler_btn, false);
    if (button) button->setActive(true);
}

bool rayCastSript::isHandActive() const { return shown(hands); }
bool rayCastSript::isMopActive() const { return shown(mop); }
bool rayCastSript::isTrowlerActive() const { return shown(p_trowler); }

}  // namespace game
