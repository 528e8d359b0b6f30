#pragma once
// Doors and room labels. A door space (a trigger around the doorway) carries DoorScript; its first
// child is the leaf (tag "Door", a box collider, local y 0 shut and 90 open), whose first child's
// first child is the handle. The last character of the leaf's name is the state: 0 shut, 1 open.
#include <string>

#include "platform/core/world.h"

namespace th {
class Text;
}

namespace game {

// Closes its open door 2 s after the last thing left the door space, unless something entered since.
// A carried furniture ghost is refused inside the space: it turns red there.
class DoorScript : public th::Component {
    TH_COMPONENT(DoorScript, th::Component)
public:
    static constexpr double kCloseDelay = 2;
    static constexpr double kCloseTime = 0.25;

    bool CloseFlag = false;  // something left the space and nothing has entered since

    void CloseDoor();
    void ToggleName(th::Node* leaf);  // flips the state digit; the collider stays as it is

    void onTriggerEnter(th::Collider& other) override;
    void onTriggerStay(th::Collider& other) override;
    void onTriggerExit(th::Collider& other) override;
};

// On the player: shows the name of the room the player walks into, which is the name of the parent
// of the room volume entered.
class RoomDetector : public th::Component {
    TH_COMPONENT(RoomDetector, th::Component)
public:
    th::Ref<th::Text> roomName;
    // Only volumes on this layer name rooms (door spaces and furniture volumes are triggers too);
    // empty, or a layer name the game does not know, takes every trigger.
    std::string roomLayer = "Rooms";

    void onTriggerEnter(th::Collider& other) override;
};

}  // namespace game
