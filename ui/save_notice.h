#pragma once
// Tells the player about their save when something is wrong with it (it cannot be loaded, cannot be
// written, was damaged or is held by another game): the store's notice, on a card at the top of
// the screen, over menus and play alike. Sits on an object that stays shown; the card is shown and
// hidden.
#include "platform/core/world.h"
#include "platform/widgets/graphic.h"

namespace game {

class SaveNotice : public th::Component {
    TH_COMPONENT(SaveNotice, th::Component)
public:
    th::Ref<th::Node> card;  // (scene) shown while there is something to tell
    th::Ref<th::Text> text;  // (scene) the notice itself
    float showSeconds = 12;  // (scene) how long each new notice stays up; 0 keeps it up

    void update() override;
    void Dismiss();  // puts the card away until the next notice (bound to a tap on it)

private:
    std::uint32_t seenSerial_ = 0;
    double hideAt_ = -1;
};

}  // namespace game
