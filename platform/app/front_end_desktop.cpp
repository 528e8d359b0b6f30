// The desktop front end: an SDL window, its events, a game controller, and frames timed by the clock.
// The only file of the app that speaks SDL.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "platform/app/app.h"
#include "platform/app/frame_pacer.h"
#include "platform/app/front_end.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/display.h"
#include "platform/render/screen.h"

namespace th {
namespace {

// What of a full-screen window lies outside its display's usable bounds (a phone's cut-outs and bars),
// as insets; a desktop window gets none, wherever it is dragged.
Insets platformSafeArea(SDL_Window* w) {
    if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN)) return {};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(w), &usable) != 0) return {};
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &width, &height);
    Insets in;
    in.left = float(std::max(0, usable.x - x));
    in.top = float(std::max(0, usable.y - y));
    in.right = float(std::max(0, x + width - (usable.x + usable.w)));
    in.bottom = float(std::max(0, y + height - (usable.y + usable.h)));
    return in;
}

// The window's size and safe area to the game's screen: the UI lays out again at once, so a resized
// window or a turned phone shows the new layout from the next frame.
void refreshScreen(App& app, const Display& display) {
    Screen& screen = app.screen();
    screen.setSize(Vec2(display.drawableSize()), Vec2(display.windowSize()));
    const auto& simulated = app.options().safeArea;
    screen.setSafeArea(simulated ? *simulated : platformSafeArea(display.window()));
}

class DesktopFrontEnd final : public FrontEnd {
public:
    int run(App& app) override {
        display_ = app.display();
        if (!display_ || !app.rendering()) {
            std::cerr << "tidyholm: no window could be opened (is a display available? try --headless)\n";
            return 1;
        }
        Input& input = app.input();
        input.setCursorHook(Input::applyCursorToSdl);
        // Gamepads: the left stick walks, the right stick looks, A taps, B or Back is the back key.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            Log::info(std::string("no gamepad support: ") + SDL_GetError());

        refreshScreen(app, *display_);
        // Never faster than the display: vsync where the driver has it, else a sleep to its rate.
        pacer_ = FramePacer(1.0 / display_->refreshRate());
        last_ = SDL_GetPerformanceCounter();
        if (!app.options().script.empty()) {
            // A script drives the same window: its frames are this loop's, timed by the clock.
            app.setFrameDriver([this, &app] { return oneFrame(app); });
            int status = app.runScriptFile(std::cout);
            app.setFrameDriver({});
            app.quit();
            return status;
        }
        const int maxFrames = app.options().maxFrames;
        int frames = 0;
        while (!app.quitRequested()) {
            oneFrame(app);
            if (maxFrames >= 0 && ++frames >= maxFrames) app.quit();
        }
        app.quit();
        return 0;
    }

private:
    // The window's events, then one frame as long as the time since the last; returns that time.
    double oneFrame(App& app) {
        Input& input = app.input();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    app.quit();
                    break;  // closing the window quits as the exit confirmation does
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_TERMINATING:
                    app.flushStore();
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                        e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                        app.flushStore();
                    break;
                default:
                    break;
            }
            input.pumpSdlEvent(e);
            if (e.type == SDL_WINDOWEVENT) refreshScreen(app, *display_);
        }
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = double(now - last_) / double(SDL_GetPerformanceFrequency());
        last_ = now;
        app.frame(dt);
        display_->swap();
        double wait = pacer_.waitAfterFrame(double(SDL_GetPerformanceCounter()) /
                                            double(SDL_GetPerformanceFrequency()));
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        return dt;
    }

    Display* display_ = nullptr;
    FramePacer pacer_{0};
    Uint64 last_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd() { return std::make_unique<DesktopFrontEnd>(); }

}  // namespace th
