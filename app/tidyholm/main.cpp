// Tidyholm: the game's executable (the desktop and headless front ends; the browser's in a browser build).
#include <cmath>
#include <iostream>

#include "game/game_types.h"
#include "platform/app/app.h"
#include "platform/app/quit_signals.h"
#ifdef __EMSCRIPTEN__
#include "platform/app/browser.h"
#endif
#include "platform/physics/collider.h"
#include "platform/services/share.h"
#include "player/first_person_controller.h"
#include "share/share_dialog.h"
#include "world/houses.h"

namespace {

game::FirstPersonController* playerController(th::World& w) {
    game::FirstPersonController* found = nullptr;
    w.forEachNode([&](th::Node& n) {
        if (auto* c = n.getComponent<game::FirstPersonController>()) return found = c, false;
        return true;
    });
    return found;
}

// The console's look-at turns the player (yaw) and its camera (pitch) so that the view ray, which starts
// at the camera, points at the centre of the target's collider; the look's own targets follow, or the
// next view update would turn the view back.
bool lookAt(th::World& w, th::Node& target, std::string& error) {
    auto* fpc = playerController(w);
    th::Node* player = fpc ? fpc->node() : nullptr;
    th::Node* cam = player && player->childCount() ? player->child(0) : nullptr;
    if (!cam) return error = "no player with a camera", false;
    th::Vec3 aim = target.position();
    if (auto* col = target.getComponent<th::Collider>()) aim = target.transformPoint(col->center);
    th::Vec3 d = aim - cam->position();
    if (glm::length(d) < 1e-5f) return error = "the camera is at the target", false;
    d = glm::normalize(d);
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    float pitch = -glm::degrees(std::asin(glm::clamp(d.y, -1.0f, 1.0f)));
    player->setEuler({0, yaw, 0});
    cam->setLocalEuler({pitch, 0, 0});
    fpc->m_MouseLook.m_CharacterTargetRot = player->localRotation();
    fpc->m_MouseLook.m_CameraTargetRot = cam->localRotation();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    th::installQuitSignals();
    std::string error;
    auto options = th::AppOptions::parse(argc, argv, error);
    if (!options) {
        if (!error.empty()) std::cerr << "tidyholm: " << error << "\n";
        std::cerr << th::AppOptions::usage();
        return error.empty() ? 0 : 2;
    }
    th::registerEngineTypes();
    game::registerGameTypes();
#ifdef __EMSCRIPTEN__
    // The page's animation frames go on calling the game after main returns: it lives on the heap. A
    // console script (--headless) runs to its end right here, as on the desktop.
    th::App& app = *new th::App(*options, th::installHouseExpander);
    app.lookAtHandler = [&app](th::Node& target, std::string& err) {
        return lookAt(app.world(), target, err);
    };
    int status = app.run();
    if (options->headless) th::browserRunEnded(status);
    return status;
#else
    th::App app(*options, th::installHouseExpander);
    app.lookAtHandler = [&app](th::Node& target, std::string& err) {
        return lookAt(app.world(), target, err);
    };
    // On the desktop a share opens a small dialog in the game window; headless runs keep the recording
    // presenter. The presenter must not outlive the world it draws in.
    if (!options->headless)
        th::ShareSheet::setPresenter(std::make_shared<game::ShareDialogPresenter>(app.world()));
    int status = app.run();
    th::ShareSheet::setPresenter(nullptr);
    return status;
#endif
}
