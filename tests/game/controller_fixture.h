/*
 * Gives each controller test its own in-memory store, world and services, wired together before
 * the test body runs. The constructor leaves the scene empty: a test calls build() to make the
 * nodes and fill the controller's fields, may then still change fields or stored settings, and
 * calls frames() to let the controller start. Later frames drive the view ray, the routines and
 * the tweens, and boxAhead() puts targets in the ray's way. Type registration, layer names and
 * resource roots are set once for the whole suite, so a test should not change them.
 */
#pragma once
// A small game scene built in code: the player rig with the controller, the panels the controller
// addresses, and one house template. Every engine service a controller needs is installed.
#include <gtest/gtest.h>

#include "game/game_types.h"
#include "game/ray_cast_sript.h"
#include "platform/app/app.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/ui_system.h"

namespace game::test {

// One step of game time: frames(30) advances the world by half a second.
constexpr double kDt = 1.0 / 60.0;

struct ControllerFixture : ::testing::Test {
    static void SetUpTestSuite() {
        th::registerEngineTypes();
        registerGameTypes();
        // The controller's mask is expected to hold exactly these two layers, (1 << 8) | (1 << 9)
        // = 768, and boxAhead() relies on number 8 being one of them.
        th::Layers::setName(8, "Objects");
        th::Layers::setName(9, "Bucket");
        th::Resources::setRoots({TH_CONTENT_DIR, TH_GENERATED_DIR});
    }

    // Members are built in this order and destroyed in reverse. The store and the audio system
    // therefore outlive the world, while physics and tweens, which take the world by reference,
    // must stay below it.
    th::AudioSystem audio;
    th::Store store = th::Store::openInMemory();
    th::World world;
    th::Input input;
    th::PhysicsWorld physics{world};
    th::Tweens tweens{world};
    th::UiSystem ui;
    Node* playerNode = nullptr;
    Node* cam = nullptr;
    rayCastSript* c = nullptr;

    ControllerFixture() {
        th::installStore(world, store);
        audio.install(world);
        input.install(world);
        ui.install(world);
    }
    // The body runs before any member is destroyed, so the store and the world are both still
    // alive when they are parted.
    ~ControllerFixture() override { th::uninstallStore(world); }

    Node* panel(const char* name, Node* parent = nullptr, bool active = true) {
        Node* n = world.createNode(name, parent);
        n->setActive(active);
        return n;
    }
    th::Text* label(const char* name, Node* parent) {
        return world.createNode(name, parent)->addComponent<th::Text>();
    }

    // Builds the scene; the controller starts in the first frame.
    void build() {
        // The house is inactive because it is the template; the one shown after loading is held in
        // currHouse.
        Node* house = panel("My House", nullptr, false);
        panel("Drawing Room", house);
        playerNode = world.createNode("Player");
        playerNode->setTag("Player");
        cam = world.createNode("Main Camera", playerNode);
        cam->setTag("MainCamera");
        cam->setLocalPosition({0, 1.6f, 0});
        cam->addComponent<th::AudioSource>();
        Node* ctrl = world.createNode("Controller", cam);
        c = ctrl->addComponent<rayCastSript>();
        c->houses = {house};
        c->RayCastingDistance = 4;
        c->hands = panel("Hands", cam);
        c->mop = panel("Mop", cam, false);
        c->mop->setLocalPosition({0.3f, -0.3f, 0.5f});
        c->p_trowler = panel("Trowel", cam, false);
        Node* canvas = panel("Canvas");
        Node* tools = panel("Tools", canvas);
        c->toolsPanel = tools;
        c->hand_btn = panel("Hand Button", tools);
        c->mop_btn = panel("Mop Button", tools, false);
        c->trowler_btn = panel("Trowel Button", tools, false);
        c->Bucket_btn = panel("Bucket Button", canvas, false);
        c->BucketPurchaseConfirmation = panel("Bucket Confirmation", canvas, false);
        label("Question", c->BucketPurchaseConfirmation.get());
        Node* coins = panel("Coins", canvas);
        c->Cash = label("Cash", coins);
        Node* prompt = panel("Prompt", canvas, false);
        c->actionCall_textPanel = prompt;
        c->text = label("Prompt Text", prompt);
        c->MainMenu = panel("Main Menu", canvas);
        for (int i = 0; i < 6; ++i) panel(("Menu Child " + std::to_string(i)).c_str(), c->MainMenu.get());
        c->LoadingScreen = panel("Loading", canvas, false);
        // Child order matters here: the loading test finds the bar as child 1 of the screen and
        // the percentage as child 0 of the bar.
        panel("Background", c->LoadingScreen.get());
        Node* bar = panel("Bar", c->LoadingScreen.get());
        bar->addComponent<th::Scrollbar>();
        label("Percent", bar);
        c->touchFieldPanel = panel("Touch Field", canvas, false);
        c->skip_Tutorial = panel("Tutorial Overlay", canvas, false);
        c->tutorialPanel = panel("Intro", canvas, false);
        // The loop goes over the addresses of the fields, so each gets a separate inactive node,
        // though all of them share one name.
        for (auto* f : {&c->pauseScreenPanel, &c->settingsPanel, &c->tabScreeenPanel, &c->ExitConfoPanel,
                        &c->emailpanel, &c->openedEmailPanel, &c->BackgroundOverlay, &c->instructionPanel})
            *f = panel("Panel", canvas, false);
        c->emailScreen = panel("Email List", canvas);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }

    // A box collider on the view-ray layer, straight ahead of the camera at distance d.
    Node* boxAhead(const char* name, const char* tag, float d, float x = 0) {
        Node* n = world.createNode(name);
        n->setTag(tag);
        n->setLayer(8);
        n->setPosition({x, 1.6f, d});
        // The box is centred at d, so with d = 2 its near face is at 1.75, within the controller's
        // reach of 4. Its height matches the camera's 1.6, and an x beyond 0.25 moves it off the
        // straight line of view.
        n->addComponent<th::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        // Hands the new pose to physics now, so that the ray of the very next frame can meet the
        // box.
        physics.syncTransforms();
        return n;
    }
};

}  // namespace game::test
