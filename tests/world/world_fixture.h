#pragma once
// The world objects' scene: the floor, the player (a capsule mover) with its camera and the game
// controller, the HUD, and builders for furniture, doors and buckets. Frames are 0.02 s, one
// physics step each.
#include <cmath>
#include <string>

#include "game/global_values.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/graphic.h"
#include "tests/fixture/scene_test.h"
#include "world/doors.h"
#include "world/look_input.h"
#include "world/moveable_script.h"
#include "world/props.h"

namespace world_test {

using game::rayCastSript;
using th::Node;
using th::Vec3;

constexpr double kDt = 0.02;
// The layers of content/project.json that the world objects use.
constexpr int kObjects = 8, kBucketLayer = 9, kRooms = 11;

inline void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

inline float yawOf(const Node* n) {
    Vec3 f = n->forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;  // 0 facing +z, positive towards +x
}

class WorldTest : public game::test::SceneTest {
protected:
    WorldTest() : SceneTest(kDt) {
        load({"rig", "floor", "hud", "world_objects"});
        floor = find("/Floor");
        frame();  // start-up
    }

    Node* floor = nullptr;

    Node* panel(const char* name, Node* parent, bool active = true) {
        Node* n = world.createNode(name, parent);
        n->setActive(active);
        return n;
    }

    // Stands the player at (x, z), looking along +z level, or turned by yaw degrees.
    void stand(float x, float z, float yaw = 0, float pitch = 0) {
        player->setPosition({x, 0, z});
        player->setEuler({0, yaw, 0});
        camera->setLocalEuler({pitch, 0, 0});
        physics.syncTransforms();
    }

    bool prompting(const std::string& s) const {
        return c->text->text() == s && c->actionCall_textPanel->activeSelf();
    }

    // A moveable item: a box collider and a rigid body on the item itself, two coloured parts below it.
    Node* item(const char* name, Vec3 pos, Vec3 size = {1, 0.8f, 1}, float yaw = 0, Node* room = nullptr) {
        Node* n = world.createNode(name, room);
        n->setTag("moveableObj");
        n->setLayer(kObjects);
        n->setPosition(pos);
        n->setEuler({0, yaw, 0});
        auto* box = n->addComponent<th::BoxCollider>();
        box->size = {size.x, size.y - 0.02f, size.z};
        box->center = {0, size.y / 2 + 0.01f, 0};
        auto* rb = n->addComponent<th::Rigidbody>();
        rb->useGravity = false;
        n->addComponent<game::moveableScript>();
        for (const char* part : {"Seat", "Back"}) {
            Node* p = world.createNode(part, n);
            p->setLocalScale(size);
            p->addComponent<th::MeshRenderer>("Box", th::Color{0.6f, 0.4f, 0.2f, 1});
        }
        physics.syncTransforms();
        return n;
    }

    // A door space at the origin of its room: the space trigger (1 x 2.1 x 2, layer "Ignore Raycast"),
    // the leaf "Door 0" (tag "Door", hinge at x = -0.5) and its handle two levels down.
    Node* door(const char* spaceName, Vec3 pos, Node* room = nullptr) {
        Node* space = world.createNode(spaceName, room);
        space->setLayer(2);
        space->setPosition(pos);
        space->addComponent<game::DoorScript>();
        auto* trigger = space->addComponent<th::BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {1, 2.1f, 2};
        trigger->center = {0, 1.05f, 0};
        Node* leaf = world.createNode("Door 0", space);
        leaf->setTag("Door");
        leaf->setLayer(kObjects);
        leaf->setLocalPosition({-0.5f, 0, 0});
        auto* box = leaf->addComponent<th::BoxCollider>();
        box->size = {0.96f, 2.05f, 0.05f};
        box->center = {0.48f, 1.05f, 0};
        Node* hardware = world.createNode("Hardware", leaf);
        hardware->setLocalPosition({0.88f, 1, 0});
        world.createNode("Handle", hardware);
        physics.syncTransforms();
        return space;
    }

    // A plaster bucket as the shop makes it: tag "Bucket", a rigid body and a box collider.
    Node* bucket(Vec3 pos) {
        Node* b = world.createNode("Plaster Bucket");
        b->setTag("Bucket");
        b->setLayer(kBucketLayer);
        b->setPosition(pos);
        auto* box = b->addComponent<th::BoxCollider>();
        box->size = {0.3f, 0.4f, 0.3f};
        box->center = {0, 0.2f, 0};
        b->addComponent<th::Rigidbody>()->mass = 2;
        b->addComponent<game::BucketScript>();
        physics.syncTransforms();
        return b;
    }

    // The shop's bucket template (inactive, outside the house) and a house in play to buy it in.
    void shopBucket() {
        Node* shop = world.createNode("Bucket Template");
        shop->setActive(false);
        bucket({0, 0, 0})->setParent(shop);
        c->plasterBucket = shop->child(0);
        c->currHouse = world.createNode("House in Play");
        c->noRoomPopup = panel("No Room Popup", nullptr, false);
    }

    // One finger held on the screen (the touch field's drag), or lifted.
    void fingerDown(int id = 0) { input.feedTouch(id, th::Touch::Phase::Began, {640.0f + 50 * id, 360}); }
    void fingerUp(int id = 0) { input.feedTouch(id, th::Touch::Phase::Ended, {640.0f + 50 * id, 360}); }

    static game::moveableScript* script(Node* n) {
        return n ? n->getComponent<game::moveableScript>() : nullptr;
    }
    static th::Color colour(Node* n) { return script(n)->material()->color; }
    static bool triggers(Node* n) {
        for (auto* b : n->getComponents<th::BoxCollider>())
            if (!b->isTrigger) return false;
        return true;
    }
    static Node* ghost() { return game::GlobalValues::cloneobject.get(); }

    // Looks at the item from 2 m away along -z and taps: the pick-up.
    Node* pickUp(Node* it) {
        Vec3 p = it->position();
        stand(p.x, p.z - 2.2f, 0, 20);
        frame();
        c->click = true;
        frame();
        return ghost();
    }
};

}  // namespace world_test
