/*
 * Turns a command line into a running game and answers the automation console on its behalf. The
 * options are parsed and checked first; the App constructor then builds world, scene files, store
 * and engine modules in an order where later parts rely on earlier ones. startUp loads the first
 * scene, after which a front end or the console drives the game through step, which hands over to
 * the installed frame driver or runs one fixed frame. Console positions are converted between
 * bottom-left pixels and UI units on the way in and out. Quitting commits the store, and the
 * destructor takes the parts down in dependency order.
 */
#include "platform/app/app.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <type_traits>

#include "platform/app/front_end.h"
#include "platform/app/quit_signals.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/float_text.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/display.h"
#include "platform/render/png.h"
#include "platform/render/render_types.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/scene/scene_files.h"
#include "platform/services/adnet.h"
#include "platform/services/adnet_settings.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/joystick.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"

#ifndef TH_DEFAULT_CONTENT_DIR
// A build may define this folder and the next one itself. These fallbacks are relative paths, so
// they are found from the working directory.
#define TH_DEFAULT_CONTENT_DIR "content"
#endif
#ifndef TH_DEFAULT_GENERATED_DIR
#define TH_DEFAULT_GENERATED_DIR "generated"
#endif

namespace th {

// The engine's optional systems live here, so this header stays free of their backends.
struct App::Modules {
    // The world is handed raw pointers to this member and to ads, so both must stay in place until
    // the world is gone; ~App therefore resets modules_ after world_.
    Screen screen;
    AdNetwork ads;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<Input> input;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Tweens> tweens;
    std::unique_ptr<UiSystem> ui;
    // Null in a headless run without --render, and also when Display::create yields nothing. The
    // renderer is made only when there is a display, so rendering() and screenshot test the
    // renderer alone.
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
};

const char* AppOptions::usage() {
    return "usage: tidyholm [--headless [--render]] [--script FILE|-] [--data-dir DIR] [--seed N] [--dt "
           "SECONDS]\n"
           "                [--size WxH] [--safe-area L,T,R,B] [--content DIR] [--frames N]\n";
}

namespace {
// A whole decimal number in [lo, hi]: "abc", "-5" for a count, "12x" and out-of-range values are refused.
template <class T>
bool readNumber(const char* v, T lo, T hi, T& out) {
    const char* end = v + std::strlen(v);
    if constexpr (std::is_floating_point_v<T>) {
        return parseNumberText(std::string_view(v, std::size_t(end - v)), out) && out >= lo && out <= hi;
    } else {
        // from_chars takes no leading blank or plus sign, and no minus for an unsigned type. "12x"
        // stops with r.ptr at the x, short of end, and is refused. A number outside lo to hi has
        // already been written to out by then, so a caller may use out only after true.
        auto r = std::from_chars(v, end, out);
        return *v && r.ec == std::errc() && r.ptr == end && out >= lo && out <= hi;
    }
}

// A data folder must be a folder that exists or can be made, and the game must be able to write there,
// unless it already holds a save (which may then be read only).
bool checkDataDir(const std::filesystem::path& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string name = "--data-dir " + dir.string();
    fs::file_status st = fs::status(dir, ec);
    // The comma sets error first and then yields false; the same short form serves the other
    // refusals here and in lookAt and teleport.
    if (fs::exists(st) && !fs::is_directory(st)) return error = name + " is not a folder", false;
    // The error code decides, because create_directories also returns false when it had nothing to
    // make.
    if (!fs::exists(st) && (fs::create_directories(dir, ec), ec))
        return error = name + " cannot be made: " + ec.message(), false;
    if (fs::exists(dir / "save.db", ec)) return true;
    // The process id in the name keeps two runs on the same folder from meeting, and O_EXCL makes
    // open fail rather than reuse a file that is already there. Really creating a file also
    // catches cases that permission bits do not show, such as a read-only file system.
    fs::path probe = dir / (".tidyholm-write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return error = name + " cannot hold a save: " + std::strerror(errno), false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
}  // namespace

// Goes through the arguments from left to right, so a repeated option keeps its last value.
// Callers tell a request for help from a mistake by the error text, which is empty for help.
std::optional<AppOptions> AppOptions::parse(int argc, char** argv, std::string& error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the option's value, so the loop does not read that value as an option of
        // its own. Null means the command line ended too early and error is already set.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        // Quotes argv[i] as the refused text, which is right only after value() has moved i on to
        // it.
        auto bad = [&](const std::string& what) {
            error = a + " needs " + what + ", not \"" + argv[i] + "\"";
            return std::nullopt;
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--render") {
            o.render = true;
        } else if (a == "--script") {
            const char* v = value("a file or -");
            if (!v) return std::nullopt;
            o.script = v;
            if (o.script != "-" && std::filesystem::is_directory(o.script))
                return bad("a file, not a folder");
        } else if (a == "--data-dir") {
            const char* v = value("a folder");
            if (!v) return std::nullopt;
            o.dataDir = v;
        } else if (a == "--content") {
            const char* v = value("a folder");
            if (!v) return std::nullopt;
            o.contentDir = v;
        } else if (a == "--seed") {
            const char* v = value("a number");
            std::uint64_t seed = 0;
            if (!v) return std::nullopt;
            // Read into a local first, so that o.seed stays unset unless the number was accepted;
            // randomSeed treats an unset seed differently from a given 0.
            if (!readNumber<std::uint64_t>(v, 0, UINT64_MAX, seed))
                return bad("a number from 0 to 18446744073709551615");
            o.seed = seed;
        } else if (a == "--dt") {
            const char* v = value("seconds");
            if (!v) return std::nullopt;
            if (!readNumber(v, kMinDt, 1.0, o.dt)) return bad("seconds from 0.0001 to 1");
        } else if (a == "--frames") {
            const char* v = value("a count");
            if (!v) return std::nullopt;
            if (!readNumber(v, 0, kMaxFrames, o.maxFrames))
                return bad("a count from 0 to " + std::to_string(kMaxFrames));
        } else if (a == "--size") {
            const char* v = value("WxH");
            if (!v) return std::nullopt;
            // Splits at the first x: "1280x720" gives "1280" and "720". With "1280x720x2" the
            // second part is "720x2", which readNumber refuses.
            const char* x = std::strchr(v, 'x');
            std::string w = x ? std::string(v, x) : std::string();
            if (!x || !readNumber(w.c_str(), 64, 8192, o.width) || !readNumber(x + 1, 64, 8192, o.height))
                return bad("WxH from 64x64 to 8192x8192, e.g. 1280x720");
        } else if (a == "--safe-area") {
            const char* v = value("L,T,R,B");
            if (!v) return std::nullopt;
            Insets in;
            char end = 0;
            // The extra %c catches trailing text: "90,0,90,40" converts four values and passes,
            // "90,0,90,40px" converts a fifth and is refused. Writing the range test as a negated
            // >= also refuses a NaN.
            if (std::sscanf(v, "%f,%f,%f,%f%c", &in.left, &in.top, &in.right, &in.bottom, &end) != 4 ||
                !(in.left >= 0 && in.top >= 0 && in.right >= 0 && in.bottom >= 0))
                return error = "--safe-area needs four pixel counts L,T,R,B, e.g. 90,0,90,40", std::nullopt;
            o.safeArea = in;
        } else if (a == "--help" || a == "-h") {
            error = "";
            return std::nullopt;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop, so no folder is made on disk for a command line that is refused for
    // another option.
    if (!o.dataDir.empty() && !checkDataDir(o.dataDir, error)) return std::nullopt;
    return o;
}

std::uint64_t AppOptions::randomSeed() const {
    if (seed) return *seed;
    if (headless) return 1;
    std::random_device entropy;
    // random_device gives an unsigned int at a time, so two draws are joined: the first fills the
    // upper 32 bits, the second the lower.
    return (std::uint64_t(entropy()) << 32) ^ std::uint64_t(entropy());
}

App::App(AppOptions options, const std::function<void(SceneFiles&)>& installContent)
    : options_(std::move(options)) {
    if (options_.contentDir.empty()) options_.contentDir = TH_DEFAULT_CONTENT_DIR;
    const std::uint64_t seed = options_.randomSeed();
    // Seeded before the world and the content are made, so that random draws during their set-up
    // follow the seed as well.
    Random::seed(seed);
    if (!options_.seed && !options_.headless)  // so that a desktop game can be played again exactly
        Log::info("random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) +
                  " plays it again)");
    // Has to come before the store is opened below, since the path of save.db is built from this
    // folder.
    if (!options_.dataDir.empty()) AppServices::setDataFolder(options_.dataDir);
    AppServices::settings() = ServiceSettings::load(options_.contentDir / "settings/app.json");
    const bool scripted = options_.headless || !options_.script.empty();
    // Must follow the load above, which replaces the whole settings object and would undo this.
    if (scripted) AppServices::settings().urlOpenMode = UrlOpenMode::Record;  // a test opens no browser
    Resources::setRoots({options_.contentDir, TH_DEFAULT_GENERATED_DIR});
    AdSettings ads = AdSettings::load(options_.contentDir / "settings/ads.json");
    if (scripted && ads.autoCloseSeconds <= 0) ads.autoCloseSeconds = 2.0;  // no one to press close
    world_ = std::make_unique<World>();
    scenes_ = std::make_unique<SceneFiles>(options_.contentDir);
    if (installContent) installContent(*scenes_);
    try {
        loadProjectSettings();
    } catch (const std::exception& e) {
        // Kept instead of thrown, so the constructor completes and startUp can report the problem
        // through the normal error path and exit status.
        projectError_ = e.what();
    }
    // Making the window takes a while on one core: the game scene is read and checked meanwhile.
    if (projectError_.empty() && world_->buildScenes().size() > 1)
        scenes_->prepareScene(world_->buildScenes()[1]);
    store_ = std::make_unique<Store>(Store::open(AppServices::dataFolder() / "save.db"));
    modules_ = std::make_unique<Modules>();
    // The requested size stands for both drawable and window until a display reports its own.
    // Without a display it stays, which gives a headless run a fixed layout.
    modules_->screen.setSize(Vec2(options_.width, options_.height), Vec2(options_.width, options_.height));
    if (options_.safeArea) modules_->screen.setSafeArea(*options_.safeArea);
    world_->setService<Screen>(&modules_->screen);
    modules_->ads.configure(ads);
    world_->setService<AdNetwork>(&modules_->ads);
    modules_->audio = std::make_unique<AudioSystem>();
    modules_->audio->install(*world_);
    modules_->input = std::make_unique<Input>();
    modules_->input->install(*world_);  // before the UI, which reads the frame's pointer actions
    modules_->physics = std::make_unique<PhysicsWorld>(*world_);
    modules_->tweens = std::make_unique<Tweens>(*world_);
    modules_->ui = std::make_unique<UiSystem>();
    modules_->ui->install(*world_);
    // Plain headless makes no display; headless with --render makes a hidden, off-screen one; a
    // normal run makes a visible window.
    bool wantDisplay = !options_.headless || options_.render;
    if (wantDisplay) {
        DisplayOptions d;
        d.width = options_.width;
        d.height = options_.height;
        d.offscreenTarget = options_.headless;
        d.hidden = options_.headless;
        modules_->display = Display::create(d);
        if (modules_->display) {
            modules_->renderer = std::make_unique<Renderer>(*world_, *modules_->display);
            modules_->screen.setSize(Vec2(modules_->display->drawableSize()),
                                     Vec2(modules_->display->windowSize()));
        }
    }
    // Done here rather than left to the first frame, so that a changed screen reaches input before
    // startUp loads a scene.
    applyScreen();
    installStore(*world_, *store_);
}

App::~App() {
    // The renderer goes first (it reads the UI batch), then the systems that must go before their world;
    // physics and audio outlive it, so components may still use them while the world goes.
    modules_->renderer.reset();
    modules_->tweens.reset();
    modules_->ui.reset();
    modules_->input.reset();
    world_.reset();
    modules_->physics.reset();
    modules_->display.reset();
    // Committed after the world has gone, so that values its components store while being
    // destroyed are included.
    flushStore();
    modules_.reset();
}

void App::loadProjectSettings() {
    // content/project.json: layer names and the build list of scenes.
    std::filesystem::path file = options_.contentDir / "project.json";
    try {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot read the file");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Json j = SceneFiles::parseText(text, file.string());
        // The keys are layer numbers written as text, and stoi throws on one that does not start
        // with a number. at() throws when "layers" or "scenes" is missing, so the file must have
        // both; the handler below puts the file name in front of the message.
        for (auto& [k, v] : j.at("layers").items()) Layers::setName(std::stoi(k), v.get<std::string>());
        world_->setBuildScenes(j.at("scenes").get<std::vector<std::string>>());
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

bool App::startUp(std::string& error) {
    if (!projectError_.empty()) {
        error = projectError_;
        return false;
    }
    // The loader has to be in place before loadSceneNow asks for the first scene by name.
    scenes_->installAsSceneLoader(*world_);
    if (world_->buildScenes().empty()) {
        error = "no scenes in the build list";
        return false;
    }
    if (!world_->loadSceneNow(world_->buildScenes()[0])) {
        error = scenes_->lastError();
        return false;
    }
    return true;
}

int App::run() {
    std::string error;
    if (!startUp(error)) {
        std::cout << "ERROR scene: " << error << "\n";
        return 2;
    }
    auto frontEnd = options_.headless ? makeHeadlessFrontEnd() : makeWindowFrontEnd();
    int status = frontEnd->run(*this);
    if (int signal = quitSignal()) {
        // The front end has quit (and committed); the exit status says the run was stopped.
        Log::info(std::string("stopped by ") + quitSignalName(signal));
        // Follows the shell's convention for a stopped process: SIGINT, number 2, gives 130 and
        // SIGTERM, number 15, gives 143. It replaces the front end's own status.
        return 128 + signal;
    }
    return status;
}

int App::runScript(std::istream& script, std::ostream& out) {
    std::string error;
    if (!startUp(error)) {
        out << "ERROR scene: " << error << "\n";
        return 2;
    }
    int status = runConsole(script, out);
    // Sets the quit state and commits the store even when the script had no quit command.
    quit();
    return status;
}

int App::runScriptFile(std::ostream& out) {
    if (options_.script == "-") return runConsole(std::cin, out);
    std::ifstream in(options_.script);
    // On some systems a folder opens as a stream without an error, so it is tested apart. parse
    // refuses folders too, but options can also be filled in without it.
    if (!in || std::filesystem::is_directory(options_.script)) {
        out << "ERROR: cannot read " << options_.script << "\n";
        return 2;
    }
    return runConsole(in, out);
}

int App::runConsole(std::istream& script, std::ostream& out) {
    Console console(*this, out);
    int status = console.run(script);
    // A scene error outranks the script's own result: a console status of 0 or 1 becomes 2.
    return reportSceneError(out) ? 2 : status;
}

bool App::reportSceneError(std::ostream& out) {
    if (!sceneError_) return false;
    out << "ERROR scene: " << scenes_->lastError() << "\n";
    return true;
}

// The screen goes first, so that input handled in this frame is converted with the current layout.
void App::frame(double dt) {
    applyScreen();
    modules_->ads.update(dt);
    world_->frame(dt);
}

void App::step() {
    if (frameDriver_) {
        // The floor keeps frameTime() above zero, because the console divides by it to turn
        // seconds into a number of frames for drag and walk-to.
        lastFrameTime_ = std::max(frameDriver_(), 1e-6);
    } else {
        frame(options_.dt);
    }
    // sceneError_ latches, so the quit is requested once and reportSceneError can still tell later
    // why the run ended.
    if (!scenes_->lastError().empty() && !sceneError_) {
        sceneError_ = true;
        AppServices::requestQuit();
    }
}

Display* App::display() { return modules_->display.get(); }
const AudioSystem* App::audio() { return modules_->audio.get(); }
Screen& App::screen() { return modules_->screen; }

void App::applyScreen() {
    // Compares version numbers, so a frame without a screen change costs one comparison.
    if (screenVersion_ == modules_->screen.version()) return;
    screenVersion_ = modules_->screen.version();
    modules_->input->setUiSpace(modules_->screen.space());
}
Input& App::input() { return *modules_->input; }
bool App::rendering() const { return modules_->renderer != nullptr; }

namespace {
// Screen pixels with the origin at the bottom left (the console's) to UI units and back.
Vec2 screenToUi(const UiSpace& s, Vec2 p) { return s.windowToUi({p.x, s.window.y - p.y}); }
// Reverses screenToUi, so the flip of y comes after the conversion here. In a window 720 high, a
// point 100 below the top becomes y = 620.
Vec2 uiToScreen(const UiSpace& s, Vec2 ui) {
    Vec2 w = s.uiToWindow(ui);
    return {w.x, s.window.y - w.y};
}

bool knownKey(const std::string& name) {
    static const char* named[] = {"Space",     "Escape",     "Return",      "Tab",          "Backspace",
                                  "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt",
                                  "RightAlt",  "UpArrow",    "DownArrow",   "LeftArrow",    "RightArrow"};
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return true;
    // The first test has already taken a lone "F" as a letter. Here the range admits F1 to F12, so
    // F0 and F13 are refused.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
        std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        return n >= 1 && n <= 12;
    }
    for (const char* k : named)
        if (strcasecmp(k, name.c_str()) == 0) return true;
    return false;
}
}  // namespace

void App::touch(int id, TouchPhase phase, Vec2 screenPos) {
    Touch::Phase p = phase == TouchPhase::Down   ? Touch::Phase::Began
                     : phase == TouchPhase::Move ? Touch::Phase::Moved
                                                 : Touch::Phase::Ended;
    // Uses the same conversion as touchReach, so what that finds at a point holds for a finger put
    // down there.
    modules_->input->feedTouch(id, p, screenToUi(modules_->input->uiSpace(), screenPos));
}

bool App::key(const std::string& name, bool down) {
    if (!knownKey(name)) return false;
    modules_->input->feedKey(name, down);
    return true;
}

std::optional<ConsoleHost::ScreenRect> App::screenRect(Node& n) {
    if (!n.getComponent<UiRect>() && !n.getComponent<Graphic>()) return std::nullopt;
    Rect r = uiRectOf(n);
    const UiSpace& s = modules_->input->uiSpace();
    return ScreenRect{uiToScreen(s, r.min), uiToScreen(s, r.max)};
}

ConsoleHost::TouchReach App::touchReach(Node& n, Vec2 screenPos) {
    Vec2 at = screenToUi(modules_->input->uiSpace(), screenPos);
    return {modules_->ui->raycast(at), modules_->ui->clippedBy(n, at)};
}

std::optional<std::string> App::textOf(Node& n) {
    if (auto* t = n.getComponent<Text>()) return t->text();
    return std::nullopt;
}

bool App::lookAt(Node& target, std::string& error) {
    if (lookAtHandler) return lookAtHandler(target, error);
    Node* cam = nullptr;
    // The callback returns false to end the walk, so the first shown match is the one used.
    // player() below walks the same way but also accepts an object that is not shown.
    world_->forEachNode([&](Node& n) {
        if (n.shown() && n.tag() == "MainCamera") return cam = &n, false;
        return true;
    });
    if (!cam) return error = "no shown object tagged MainCamera", false;
    Vec3 d = target.position() - cam->position();
    // At almost no distance there is no direction to face, and normalize would divide by a length
    // near zero.
    if (glm::length(d) < 1e-5f) return error = "the camera is at the target", false;
    d = glm::normalize(d);
    // Yaw counts from +z towards +x: a target straight along +x gives atan2(1, 0), 90 degrees.
    // Pitch is negated, so a target above gives a negative angle. The clamp keeps a rounding
    // excess over 1 from making asin return NaN.
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    float pitch = -glm::degrees(std::asin(glm::clamp(d.y, -1.0f, 1.0f)));
    cam->setEuler({pitch, yaw, 0});
    return true;
}

bool App::teleport(Vec3 position, std::string& error) {
    if (teleportHandler) return teleportHandler(position, error);
    Node* p = player();
    if (!p) return error = "no object tagged Player", false;
    p->setPosition(position);
    return true;
}

Node* App::player() {
    Node* found = nullptr;
    world_->forEachNode([&](Node& n) {
        if (n.tag() == "Player") return found = &n, false;
        return true;
    });
    return found;
}

std::optional<ConsoleHost::Stick> App::joystick() {
    std::optional<Stick> stick;
    world_->forEachNode([&](Node& n) {
        if (!n.shown()) return true;
        for (const auto& c : n.components())
            if (auto* j = componentOf<Joystick>(*c); j && j->enabled()) {
                Rect r = uiRectOf(n);
                const UiSpace& s = modules_->input->uiSpace();
                Vec2 centre = (r.min + r.max) * 0.5f;
                // Past the handle's travel the reading stays at full length.
                Vec2 edge =
                    centre + Vec2((r.max.x - r.min.x) * 0.5f * std::max(j->handleRange, 0.01f) * 1.2f, 0);
                Vec2 a = uiToScreen(s, centre), b = uiToScreen(s, edge);
                // The reach is measured after both points are converted, so it is in the screen
                // pixels that touch expects.
                stick = Stick{a, glm::length(b - a)};
                return false;
            }
        return true;
    });
    return stick;
}

bool App::screenshot(const std::string& file, std::string& error) {
    if (!modules_->renderer) {
        error = "screenshots need --render";
        return false;
    }
    Image img = modules_->renderer->captureImage();
    if (!savePng(img, file)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

void App::quit() {
    quitting_ = true;
    AppServices::requestQuit();
    flushStore();
}

// Three sources end a run: quit() on this app, a request made through AppServices (step makes one
// on a scene error), and a signal to the process.
bool App::quitRequested() { return quitting_ || AppServices::quitRequested() || quitSignal() != 0; }

void App::flushStore() {
    if (store_) store_->flush();
}

void registerEngineTypes() {
    registerAudioTypes();
    registerPhysicsTypes();
    registerRenderTypes();
    registerWidgetTypes();
}

}  // namespace th
