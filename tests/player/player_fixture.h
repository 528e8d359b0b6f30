#pragma once
// The player's scene: the floor, the player (capsule mover, first-person controller, footstep source,
// joystick feeder) with its camera and the game controller, and a canvas holding the touch area,
// the joystick and one unrelated button. One physics step per frame of 1/50 s.
//
// The game controller is switched off: its per-frame view ray would consume or discard every tap, and
// these tests look at the tap flag itself.
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/services/resources.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "player/first_person_controller.h"
#include "player/fixed_joystick.h"
#include "player/fixed_touch_field.h"
#include "player/joystick_movement.h"
#include "tests/fixture/scene_test.h"
#include "tests/platform/audio/wav_fixture.h"
#include "tests/platform/services/temp_dir.h"

namespace game::test {

using th::Vec2;
using th::Vec3;

constexpr double kStep = 0.02;

inline const Vec2 kTouchCentre{900, 360};     // the touch area: x 520..1280, the full height
inline const Vec2 kJoystickCentre{200, 200};  // the joystick base: 200 x 200 pixels
inline const Vec2 kButtonCentre{300, 620};    // a button outside both

class PlayerTest : public SceneTest {
protected:
    PlayerTest() : SceneTest(kStep) {
        for (const char* clip : {"Step1", "Step2", "Step3", "Land"})
            th::test::writeWav(dir / ("content/resources/Sounds/" + std::string(clip) + ".wav"), 0.02);
        th::Resources::setRoots({dir / "content"});
        load({"rig", "floor", "player_input"});
        floor = find("/Floor");
        mover = player->getComponent<th::CharacterMover>();
        player->setPosition({0, mover->height / 2 + mover->skinWidth, 0});
        fpc = player->getComponent<FirstPersonController>();
        feeder = player->getComponent<joystickMovement>();
        touchPanel = find("/Canvas/Touch Field Panel");
        field = find<FixedTouchField>("/Canvas/Touch Field Panel/Touch Field");
        joystickPanel = find("/Canvas/Joystick Panel");
        stick = find<FixedJoystick>("/Canvas/Joystick Panel/Joystick");
        button = find<th::Button>("/Canvas/Other Button");
        button->addListener([this] { ++buttonClicks; });
    }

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
    Node* floor = nullptr;
    th::CharacterMover* mover = nullptr;
    FirstPersonController* fpc = nullptr;
    joystickMovement* feeder = nullptr;
    Node* touchPanel = nullptr;
    FixedTouchField* field = nullptr;
    Node* joystickPanel = nullptr;
    FixedJoystick* stick = nullptr;
    th::Button* button = nullptr;
    int buttonClicks = 0;
};

}  // namespace game::test
