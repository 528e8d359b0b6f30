#pragma once
// The controller's scene: the player rig, the HUD and a bare panel for everything else the
// controller addresses, with one house template of one room.
#include "platform/physics/collider.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "tests/fixture/scene_test.h"

namespace game::test {

constexpr double kDt = 1.0 / 60.0;

struct ControllerFixture : SceneTest {
    ControllerFixture() : SceneTest(kDt) {}

    // Builds the scene; the controller starts in the first frame.
    void build() { load({"rig", "hud", "controller_panels"}); }

    Node* panel(const char* name, Node* parent = nullptr) { return world.createNode(name, parent); }
    th::Text* label(const char* name, Node* parent) {
        return world.createNode(name, parent)->addComponent<th::Text>();
    }

    // A box collider on the view-ray layer, straight ahead of the camera at distance d.
    Node* boxAhead(const char* name, const char* tag, float d, float x = 0) {
        Node* n = world.createNode(name);
        n->setTag(tag);
        n->setLayer(th::Layers::index("Objects"));
        n->setPosition({x, 1.6f, d});
        n->addComponent<th::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        physics.syncTransforms();
        return n;
    }
};

}  // namespace game::test
