#pragma once
// Helpers the world objects share.
#include <string>

#include "platform/core/world.h"

namespace th {
struct Material;
}

namespace game {

class rayCastSript;

// The first material of n's own mesh renderer, else of the first mesh renderer below it (shown ones
// before hidden ones); null when there is none.
th::Material* firstMaterial(th::Node* n);

// The game controller: the one on the main camera's first child, else the first in the scene; null
// when there is none. Searches the scene, so not for per-frame use.
rayCastSript* findController(const th::World& world);

// The main camera's object: the main Camera's, else the controller's parent; null when neither exists.
th::Node* findMainCameraNode(const th::World& world, const rayCastSript* controller);

// The velocity that makes a carried object follow the view: (forward × pitch + right × yaw) × speed,
// with pitch = look.x and yaw = look.y each clamped to [-1, 1], and forward and right the camera's
// directions laid flat and normalised. Zero without a camera.
th::Vec3 steeringVelocity(const th::Node* camera, th::Vec2 look, float speed);

// The door state flip: a name ending in 0 has every 0 turned into 1, one ending in 1 every 1 into 0;
// any other name comes back unchanged.
std::string flippedDoorName(std::string name);

// Hides the prompt panel (the prompt label's parent) and empties the prompt.
void hidePrompt(const rayCastSript& c);

// An object that was destroyed or is about to be is never touched again.
inline th::Node* liveNode(const th::Ref<th::Node>& r) {
    th::Node* n = r.get();
    return n && !n->destroyPending() ? n : nullptr;
}

}  // namespace game
