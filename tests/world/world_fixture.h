#pragma once
// A headless world for the world objects: a floor, the player (a capsule mover, tag "Player") with the
// camera and the game controller, the HUD pieces they touch (prompt, tools, instruction panel) and
// builders for furniture, doors and buckets. Frames are 0.02 s, one physics step each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/game_types.h"
#include "game/global_values.h"
#include "game/ray_cast_sript.h"
#include "platform/app/app.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/ui_system.h"
#include "world/doors.h"
#include "world/look_input.h"
#include "world/moveable_script.h"
#include "world/props.h"
#include "world/world_types.h"

namespace world_test {

using game::rayCastSript;
using th::Node;
using th::Vec3;

constexpr double kDt = 0.02;
constexpr int kObjects = 8, kBucketLayer = 9, kRooms = 10;

inline void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

inline float yawOf(const Node* n) {
    Vec3 f = n->forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;  // 0 facing +z, positive towards +x
}

class WorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        th::registerEngineTypes();
        game::registerGameTypes();
        game::registerWorldTypes();
        th::Layers::setName(kObjects, "Objects");
        th::Layers::setName(kBucketLayer, "Bucket");
        th::Layers::setName(2, "Ignore Raycast");
        th::Layers::setName(kRooms, "Rooms");
        th::Resources::setRoots({TH_CONTENT_DIR, TH_GENERATED_DIR});
    }

    th::AudioSystem audio;
    th::Store store = th::Store::openInMemory();
    th::World w;
    th::Input input;
    th::PhysicsWorld physics{w};
    th::Tweens tweens{w};
    th::UiSystem ui;
    Node* player = nullptr;
    Node* cam = nullptr;
    Node* floor = nullptr;
    rayCastSript* c = nullptr;

    WorldTest() {
        th::installStore(w, store);
        audio.install(w);
        input.install(w);
        ui.install(w);
        game::setLookRotation({0, 0});
        game::GlobalValues::cloneobject = nullptr;
        game::GlobalValues::originalObject = nullptr;
        buildScene();
        frame();  // start-up
    }
    ~WorldTest() override { th::uninstallStore(w); }

    void frame() { w.frame(kDt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void run(double seconds) { frames(int(std::lround(seconds / kDt))); }

    Node* panel(const char* name, Node* parent, bool active = true) {
        Node* n = w.createNode(name, parent);
        n->setActive(active);
        return n;
    }

    void buildScene() {
        floor = w.createNode("Floor");
        floor->setTag("Floor");
        floor->setPosition({0, -0.05f, 0});
        floor->addComponent<th::BoxCollider>()->size = {40, 0.1f, 40};

        player = w.createNode("Player");
        player->setTag("Player");
        player->setPosition({0, 0, -10});  // far from everything until a test places it
        auto* mover = player->addComponent<th::CharacterMover>();
        mover->setDimensions(0.3f, 1.7f);
        mover->setCenter({0, 0.85f, 0});
        cam = w.createNode("Main Camera", player);
        cam->setTag("MainCamera");
        cam->setLocalPosition({0, 1.6f, 0});
        cam->addComponent<th::AudioSource>()->playOnAwake = false;
        Node* ctl = w.createNode("Controller", cam);
        c = ctl->addComponent<rayCastSript>();
        c->houses = {panel("Home Template", nullptr, false)};
        c->RayCastingDistance = 4;
        c->hands = panel("Hands", cam);
        c->mop = panel("Mop", cam, false);
        c->p_trowler = panel("Trowel", cam, false);
        c->OpenDoorAudio = doorSource("Open Door Sound");
        c->CloseDoorAudio = doorSource("Close Door Sound");

        Node* canvas = panel("Canvas", nullptr);
        c->toolsPanel = panel("Tools", canvas);
        c->instructionPanel = panel("Instructions", canvas, false);
        panel("Hint", c->instructionPanel.get());
        c->actionCall_textPanel = panel("Prompt", canvas, false);
        c->text = w.createNode("Prompt Text", c->actionCall_textPanel.get())->addComponent<th::Text>();
        c->MainMenu = panel("Main Menu", canvas, false);
        c->LoadingScreen = panel("Loading", canvas, false);
    }

    th::AudioSource* doorSource(const char* name) {
        auto* s = w.createNode(name, player)->addComponent<th::AudioSource>();
        s->playOnAwake = false;
        s->clip = th::ResourceRef<th::AudioClip>("Sounds/Click");
        return s;
    }

    // Stands the player at (x, z), looking along +z level, or turned by yaw degrees.
    void stand(float x, float z, float yaw = 0, float pitch = 0) {
        player->setPosition({x, 0, z});
        player->setEuler({0, yaw, 0});
        cam->setLocalEuler({pitch, 0, 0});
        physics.syncTransforms();
    }

    bool prompting(const std::string& s) const {
        return c->text->text() == s && c->actionCall_textPanel->activeSelf();
    }

    // A moveable item: a box collider and a rigid body on the item itself, two coloured parts below it.
    Node* item(const char* name, Vec3 pos, Vec3 size = {1, 0.8f, 1}, float yaw = 0, Node* room = nullptr) {
        Node* n = w.createNode(name, room);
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
            Node* p = w.createNode(part, n);
            p->setLocalScale(size);
            p->addComponent<th::MeshRenderer>("Box", th::Color{0.6f, 0.4f, 0.2f, 1});
        }
        physics.syncTransforms();
        return n;
    }

    // A door space at the origin of its room: the space trigger (1 x 2.1 x 2, layer "Ignore Raycast"),
    // the leaf "Door 0" (tag "Door", hinge at x = -0.5) and its handle two levels down.
    Node* door(const char* spaceName, Vec3 pos, Node* room = nullptr) {
        Node* space = w.createNode(spaceName, room);
        space->setLayer(2);
        space->setPosition(pos);
        space->addComponent<game::DoorScript>();
        auto* trigger = space->addComponent<th::BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {1, 2.1f, 2};
        trigger->center = {0, 1.05f, 0};
        Node* leaf = w.createNode("Door 0", space);
        leaf->setTag("Door");
        leaf->setLayer(kObjects);
        leaf->setLocalPosition({-0.5f, 0, 0});
        auto* box = leaf->addComponent<th::BoxCollider>();
        box->size = {0.96f, 2.05f, 0.05f};
        box->center = {0.48f, 1.05f, 0};
        Node* hardware = w.createNode("Hardware", leaf);
        hardware->setLocalPosition({0.88f, 1, 0});
        w.createNode("Handle", hardware);
        physics.syncTransforms();
        return space;
    }

    // A plaster bucket as the shop makes it: tag "Bucket", a rigid body and a box collider.
    Node* bucket(Vec3 pos) {
        Node* b = w.createNode("Plaster Bucket");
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
        Node* shop = w.createNode("Bucket Template");
        shop->setActive(false);
        bucket({0, 0, 0})->setParent(shop);
        c->plasterBucket = shop->child(0);
        c->currHouse = w.createNode("House in Play");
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
