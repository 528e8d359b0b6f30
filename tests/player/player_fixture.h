#pragma once
// A small world for the player's tests, built in code: a floor, the player (capsule mover, first-person
// controller, footstep source, joystick feeder) with its camera and the game controller on the camera's
// first child, and a canvas holding the touch area, the joystick and one unrelated button. One physics
// step per frame of 1/50 s.
//
// The game controller is switched off: its per-frame view ray would consume or discard every tap, and
// these tests look at the tap flag itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ray_cast_sript.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"
#include "player/first_person_controller.h"
#include "player/fixed_joystick.h"
#include "player/fixed_touch_field.h"
#include "player/joystick_movement.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"

namespace game::test {

using th::Vec2;
using th::Vec3;

constexpr double kStep = 0.02;

inline const Vec2 kTouchCentre{900, 360};     // the touch area: x 520..1280, the full height
inline const Vec2 kJoystickCentre{200, 200};  // the joystick base: 200 x 200 pixels
inline const Vec2 kButtonCentre{300, 620};    // a button outside both

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        th::Log::setEcho(false);
        th::Log::clear();
        th::Random::seed(7);
        FirstPersonController::isMobile = false;
        FirstPersonController::rotations = Vec2(0.0f);
        for (const char* clip : {"Step1", "Step2", "Step3", "Land"})
            th::test::writeWav(dir / ("content/resources/Sounds/" + std::string(clip) + ".wav"), 0.02);
        th::Resources::setRoots({dir / "content"});

        world.time().fixedDeltaTime = kStep;
        th::installStore(world, store);
        audio.install(world);
        input.install(world);
        ui.install(world);
        buildFloor();
        buildPlayer();
        buildUi();
    }
    ~PlayerTest() override {
        th::uninstallStore(world);
        th::Resources::setRoots({});
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kStep);
    }
    void seconds(double s) { frames(int(s / kStep + 0.5)); }

    // Finger events take effect in the next frame, as on a device.
    void touch(int finger, th::Touch::Phase phase, Vec2 at) {
        input.feedTouch(finger, phase, at);
        frames(1);
    }
    // Down at `from`, `steps` moves of equal length to `to`, up at `to`: one frame each.
    void drag(int finger, Vec2 from, Vec2 to, int steps) {
        touch(finger, th::Touch::Phase::Began, from);
        for (int i = 1; i <= steps; ++i)
            touch(finger, th::Touch::Phase::Moved, from + (to - from) * (float(i) / steps));
        touch(finger, th::Touch::Phase::Ended, to);
    }

    Node* box(const std::string& name, Vec3 centre, Vec3 size) {
        Node* n = world.createNode(name);
        n->setPosition(centre);
        n->addComponent<th::BoxCollider>()->size = size;
        return n;
    }

    // The player's yaw and the camera's pitch, degrees; pitch > 0 looks up.
    float yaw() const {
        Vec3 f = player->forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    float pitch() const {
        Vec3 f = camera->forward();
        return glm::degrees(std::asin(glm::clamp(f.y, -1.0f, 1.0f)));
    }

    // The clips the player's audio source played, in order.
    std::vector<std::string> played(bool oneShots) const {
        std::vector<std::string> out;
        for (const auto& p : audio.plays())
            if (p.source == "Player" && p.oneShot == oneShots) out.push_back(p.clip);
        return out;
    }

    th::test::TempDir dir;
    th::AudioSystem audio;
    th::Store store = th::Store::openInMemory();
    th::World world;
    th::Input input;
    th::PhysicsWorld physics{world};
    th::UiSystem ui;
    th::Tweens tweens{world};

    Node* floor = nullptr;
    Node* player = nullptr;
    Node* camera = nullptr;
    th::CharacterMover* mover = nullptr;
    FirstPersonController* fpc = nullptr;
    joystickMovement* feeder = nullptr;
    rayCastSript* controller = nullptr;
    Node* touchPanel = nullptr;
    FixedTouchField* field = nullptr;
    Node* joystickPanel = nullptr;
    FixedJoystick* stick = nullptr;
    th::Button* button = nullptr;
    int buttonClicks = 0;

private:
    void buildFloor() { floor = box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

    void buildPlayer() {
        player = world.createNode("Player");
        mover = player->addComponent<th::CharacterMover>();
        player->setPosition({0, mover->height / 2 + mover->skinWidth, 0});
        player->addComponent<th::AudioSource>()->playOnAwake = false;
        fpc = player->addComponent<FirstPersonController>();
        fpc->m_WalkSpeed = 2.5f;
        fpc->m_RunSpeed = 5;
        fpc->m_StepInterval = 2;
        fpc->m_MouseLook.XSensitivity = 0.2f;
        fpc->m_MouseLook.YSensitivity = 0.2f;
        fpc->m_FootstepSounds = {std::string("Sounds/Step1"), std::string("Sounds/Step2"),
                                 std::string("Sounds/Step3")};
        fpc->m_LandSound = std::string("Sounds/Land");
        feeder = player->addComponent<joystickMovement>();

        camera = world.createNode("Main Camera", player);
        camera->setTag("MainCamera");
        camera->setLocalPosition({0, 0.8f, 0});
        camera->addComponent<th::Camera>();

        Node* holder = world.createNode("Controller", camera);
        controller = holder->addComponent<rayCastSript>();
        controller->setEnabled(false);
        Node* overlay = world.createNode("Tutorial Overlay");
        for (int i = 0; i < 4; ++i) world.createNode("Hint " + std::to_string(i), overlay);
        controller->skip_Tutorial = overlay;
        controller->scrollView = world.createNode("Progress");
        controller->taskPointer = world.createNode("Task Pointer");
    }

    void buildUi() {
        Node* canvas = world.createNode("Canvas");
        canvas->addComponent<th::Canvas>();

        touchPanel = world.createNode("Touch Field Panel", canvas);
        Node* area = uiNode("Touch Field", touchPanel, kTouchCentre, {760, 720});
        field = area->addComponent<FixedTouchField>();

        joystickPanel = world.createNode("Joystick Panel", canvas);
        Node* base = uiNode("Joystick", joystickPanel, kJoystickCentre, {200, 200});
        Node* handle = uiNode("Handle", base, kJoystickCentre, {60, 60});
        handle->getComponent<th::UiImage>()->setRaycastTarget(false);
        stick = base->addComponent<FixedJoystick>();
        stick->handle = handle;

        Node* other = uiNode("Other Button", canvas, kButtonCentre, {100, 100});
        button = other->addComponent<th::Button>();
        button->addListener([this] { ++buttonClicks; });

        feeder->joyStick = stick;
        feeder->fixedTouchField = field;
        controller->joyStickPanel = joystickPanel;
        controller->touchFieldPanel = touchPanel;
    }

    Node* uiNode(const std::string& name, Node* parent, Vec2 centre, Vec2 size) {
        Node* n = world.createNode(name, parent);
        n->setPosition({centre.x, centre.y, 0});
        n->addComponent<th::UiRect>()->size = size;
        n->addComponent<th::UiImage>();
        return n;
    }
};

}  // namespace game::test
