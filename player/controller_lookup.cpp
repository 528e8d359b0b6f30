/*
 * Finds the controller by trying the main camera's first child before the whole world, so that one
 * wins when several exist.
 */
#include "player/controller_lookup.h"

#include "game/ray_cast_sript.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"

namespace game {

rayCastSript* findGameController(const th::World& world) {
    if (th::Camera* camera = th::Camera::findMain(world))
        if (Node* first = camera->node()->child(0))
            if (auto* c = first->getComponent<rayCastSript>()) return c;
    return world.findFirst<rayCastSript>();
}

}  // namespace game
