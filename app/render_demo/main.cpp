// Renderer demo: a small room built in code. Interactive by default (arrow keys look, W A S D walk, P
// replays the particle burst, F12 captures into the data folder); with --screenshot FILE it renders a
// number of frames without showing a window and saves the last one as PNG.
//   render_demo [--screenshot FILE.png] [--frames N] [--size WxH] [--fbo] [--es] [--shadow-map N]
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_scene.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/display.h"
#include "platform/render/particle_system.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "platform/widgets/ui_system.h"

namespace {

// Returns the exit code for bad options, so a caller can simply return usage(). Code 1 is left for
// a display, renderer or save that fails.
int usage() {
    std::fprintf(stderr,
                 "usage: render_demo [--screenshot FILE.png] [--frames N] [--size WxH] [--fbo] [--es] "
                 "[--shadow-map N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    // Counts only for a screenshot; the interactive loop runs until it is closed.
    int frames = 30;
    th::DisplayOptions opt;
    th::RenderSettings settings;
    opt.title = "Tidyholm render demo";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value and moves i past it, so the loop does not read the value as an
        // option. Gives null when the option is the last argument.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--screenshot") {
            const char* v = next();
            if (!v) return usage();
            shot = v;
        } else if (a == "--frames") {
            const char* v = next();
            // atoi gives 0 for text that is not a number, so the test for less than 1 rejects that
            // along with zero and negative counts.
            if (!v || (frames = std::atoi(v)) < 1) return usage();
        } else if (a == "--size") {
            const char* v = next();
            // Both numbers must be read: "800x600" gives 2 and passes, "800x" gives 1 and ends in
            // the usage text.
            if (!v || std::sscanf(v, "%dx%d", &opt.width, &opt.height) != 2 || opt.width < 1 ||
                opt.height < 1)
                return usage();
        } else if (a == "--shadow-map") {
            const char* v = next();
            if (!v || (settings.shadowMapSize = std::atoi(v)) < 1) return usage();
        } else if (a == "--fbo") {
            opt.offscreenTarget = true;
        } else if (a == "--es") {
            opt.api = th::GlApi::Es;
        } else {
            return usage();
        }
    }
    // Done after all options are read, so their order does not matter. Without vsync the frames
    // are not held to the screen's refresh rate.
    if (!shot.empty()) {
        opt.hidden = true;
        opt.vsync = false;
    }

    th::World world;
    auto display = th::Display::create(opt);
    if (!display) return 1;
    int status = 0;
    {
        // The inner block ends the life of the renderer and the UI system before the display is
        // reset below, while the display and the world they use still exist.
        th::UiSystem ui;
        ui.install(world);
        th::Renderer renderer(world, *display, settings);
        if (!renderer.ready()) return 1;
        demo::Scene scene;
        demo::build(world, scene);

        // A fixed step makes a capture depend on the number of frames and not on the machine's
        // speed: the default 30 frames are half a second of world time.
        const double dt = 1.0 / 60.0;
        if (!shot.empty()) {
            for (int f = 0; f < frames; ++f) {
                world.frame(dt);
                // The last frame is not swapped, because the contents of the back buffer are
                // undefined after a swap and the capture below needs them.
                if (f + 1 < frames) display->swap();
            }
            status = th::savePng(renderer.captureImage(), shot) ? 0 : 1;
            if (!status) std::printf("saved %s (%s)\n", shot.c_str(), display->glVersion().c_str());
        } else {
            // Arrow keys turn, W A S D walk, P plays the burst again, F12 saves a capture two frames later.
            th::Node* cam = world.findNode("Main Camera");
            th::Vec3 look = cam->euler();
            // Brings an angle such as 350 back to -10; otherwise the clamp in the loop would turn
            // a slight upward look into 80 degrees down.
            if (look.x > 180) look.x -= 360;
            bool running = true;
            Uint64 last = SDL_GetPerformanceCounter();
            while (running) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
                        running = false;
                    // Holding P sends repeated key-down events, each of which plays the burst
                    // again.
                    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_p)
                        world.findNode("Sparkle")->getComponent<th::ParticleSystem>()->play();
                    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12)
                        renderer.captureToFile("render_demo.png");
                }
                Uint64 now = SDL_GetPerformanceCounter();
                // The counters are subtracted as integers before the conversion, so no precision
                // is lost however large they have grown. The result is in seconds.
                const float elapsed = float(double(now - last) / double(SDL_GetPerformanceFrequency()));
                last = now;
                // SDL owns this array and refreshes it as events are pumped, so it is read after
                // the event loop. Each entry is 0 or 1, so opposite keys held together cancel out.
                const Uint8* keys = SDL_GetKeyboardState(nullptr);
                look.y += float(keys[SDL_SCANCODE_RIGHT] - keys[SDL_SCANCODE_LEFT]) * 90 * elapsed;
                // Stopping at 80 degrees keeps the view from pointing straight up or down, where
                // the flattened forward vector below would shrink to nothing.
                look.x =
                    std::clamp(look.x + float(keys[SDL_SCANCODE_DOWN] - keys[SDL_SCANCODE_UP]) * 60 * elapsed,
                               -80.0f, 80.0f);
                cam->setEuler(look);
                // Read after the camera has turned, so a step follows the new direction. Dropping
                // y keeps W and S level when looking up or down.
                th::Vec3 flat = cam->forward();
                flat.y = 0;
                th::Vec3 step = flat * float(keys[SDL_SCANCODE_W] - keys[SDL_SCANCODE_S]) +
                                cam->right() * float(keys[SDL_SCANCODE_D] - keys[SDL_SCANCODE_A]);
                // Scaled by the elapsed time, so the pace is 2 units per second at any frame rate.
                cam->setPosition(cam->position() + step * (2.0f * elapsed));
                world.frame(elapsed);
                display->swap();
            }
        }
    }
    // The world was declared before the display and would outlive it anyway; the explicit reset
    // closes the display before main returns its status.
    display.reset();
    return status;
}
