// Tidyholm: the desktop and headless front ends of the game.
#include <iostream>

#include "game/game_types.h"
#include "platform/app/app.h"
#include "world/houses.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = th::AppOptions::parse(argc, argv, error);
    if (!options) {
        if (!error.empty()) std::cerr << "tidyholm: " << error << "\n";
        std::cerr << th::AppOptions::usage();
        return error.empty() ? 0 : 2;
    }
    th::registerEngineTypes();
    game::registerGameTypes();
    th::App app(*options);
    th::installHouseExpander(app.sceneFiles());
    return app.run();
}
