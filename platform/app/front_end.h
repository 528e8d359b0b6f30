#pragma once
// A front end drives a started app: it owns the frame loop and turns what its host hands the game
// (window events, a browser's animation frames, a console script) into App calls. One file each —
// front_end_desktop.cpp, front_end_headless.cpp; a phone or browser front end is a new file beside
// them, built in place of the desktop one. Every front end advances the game by App::frame (or
// App::step for the fixed frame time) and ends by App::quit, which commits the store.
#include <memory>

namespace th {

class App;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Runs the game, whose start scene is loaded, until it quits; returns the process exit status.
    // A host that owns the loop (a browser) gets a frame callback instead of a blocking loop; the app
    // then lives on past this call and quits from the callback.
    virtual int run(App& app) = 0;
};

// The front end with a window that this build was made for.
std::unique_ptr<FrontEnd> makeWindowFrontEnd();
// Without a window: runs the console script of the options, or a number of fixed frames.
std::unique_ptr<FrontEnd> makeHeadlessFrontEnd();

}  // namespace th
