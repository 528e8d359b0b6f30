#pragma once
// The app around the game: options, the wiring of the engine's modules, one frame (`step`, `frame`) and
// the automation console's host. The loop around the frames is a front end's (front_end.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/console.h"
#include "platform/core/ui_space.h"
#include "platform/core/world.h"

namespace th {

class Display;
class Input;
class SceneFiles;
class Screen;
class Store;

struct AppOptions {
    static constexpr int kMaxFrames = 10'000'000;
    static constexpr double kMinDt = 1e-4;

    bool headless = false;
    std::string script;                 // a console script file, "-" for standard input
    std::filesystem::path dataDir;      // empty: the normal persistent data folder
    std::optional<std::uint64_t> seed;  // --seed N; see randomSeed
    double dt = 1.0 / 60.0;             // headless frame time, kMinDt to 1 s
    int width = 1280, height = 720;
    std::optional<Insets> safeArea;    // simulated safe-area insets, screen pixels (else the platform's)
    bool render = false;               // headless: render off screen (for screenshots)
    std::filesystem::path contentDir;  // empty: the built-in content folder
    int maxFrames = -1;                // stop after this many frames (desktop demo runs, benchmarks)

    // Parses the command line; on a bad option returns none and sets error.
    static std::optional<AppOptions> parse(int argc, char** argv, std::string& error);
    static const char* usage();
    // The seed the game's random generator starts from: the one given; else 1 in a headless run (the
    // same script gives the same game), and fresh from the system's entropy in a window, so no two
    // installs roll the same tasks and senders.
    std::uint64_t randomSeed() const;
};

class App : public ConsoleHost {
public:
    // installContent adds the game's own kinds of content (the scene files' expanders) before any is
    // read: the scene the start scene goes on to is read and checked while the window is made, so the
    // content folder must be complete when the app is made.
    explicit App(AppOptions options, const std::function<void(SceneFiles&)>& installContent = {});
    ~App() override;

    // Loads the start scene and runs the front end the options ask for until quit; returns the
    // process exit status.
    int run();
    // Loads the start scene and runs a console script, writing its output to out; then quits.
    int runScript(std::istream& script, std::ostream& out);
    // Runs a console script on the loaded game (a front end's part of runScript); returns its status.
    int runConsole(std::istream& script, std::ostream& out);
    // The same for the script file of the options ("-": standard input).
    int runScriptFile(std::ostream& out);

    World& world() override { return *world_; }
    Store& store() override { return *store_; }
    SceneFiles& sceneFiles() { return *scenes_; }
    // The screen the UI lays out for; a front end reports size and safe-area insets through it.
    Screen& screen();
    const AppOptions& options() const { return options_; }

    // The game may take over how the console turns the view and moves the player (its controller keeps
    // target rotations of its own). Defaults turn the tagged "MainCamera" and move the "Player".
    std::function<bool(Node& target, std::string& error)> lookAtHandler;
    std::function<bool(Vec3 position, std::string& error)> teleportHandler;

    // ConsoleHost
    void step() override;
    double frameTime() const override { return frameDriver_ ? lastFrameTime_ : options_.dt; }
    void touch(int id, TouchPhase phase, Vec2 screenPos) override;
    bool key(const std::string& name, bool down) override;
    std::optional<ScreenRect> screenRect(Node& n) override;
    TouchReach touchReach(Node& n, Vec2 screenPos) override;
    std::optional<std::string> textOf(Node& n) override;
    bool lookAt(Node& target, std::string& error) override;
    bool teleport(Vec3 position, std::string& error) override;
    Node* player() override;
    std::optional<Stick> joystick() override;
    bool screenshot(const std::string& file, std::string& error) override;
    const AudioSystem* audio() override;
    void quit() override;
    bool quitRequested() override;

    // Commits the store, as when the app goes to the background or quits.
    void flushStore();

    // For front ends: one frame of dt seconds on the clock (step() is one of the fixed frame time and
    // also stops the run on a scene error); the window, if one was made; whether frames are drawn.
    void frame(double dt);
    // A front end that times frames itself (the desktop's clock) has the console's steps run through
    // driver, which runs one frame and returns its length in seconds.
    void setFrameDriver(std::function<double()> driver) { frameDriver_ = std::move(driver); }
    Display* display();
    Input& input();
    bool rendering() const;
    // Writes the scene error that stopped the run, if any; true when there was one.
    bool reportSceneError(std::ostream& out);

private:
    bool startUp(std::string& error);
    void loadProjectSettings();  // throws what is wrong with the file
    void applyScreen();          // hands a changed screen to input

    AppOptions options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneFiles> scenes_;
    std::unique_ptr<Store> store_;
    struct Modules;
    std::unique_ptr<Modules> modules_;
    bool quitting_ = false;
    std::function<double()> frameDriver_;
    double lastFrameTime_ = 1.0 / 60.0;
    bool sceneError_ = false;
    std::string projectError_;  // what was wrong with the project's settings, reported at start-up
    std::uint64_t screenVersion_ = 0;
};

// Registers every engine component type (the game registers its own).
void registerEngineTypes();

}  // namespace th
