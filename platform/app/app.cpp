#include "platform/app/app.h"

#include "platform/app/front_end.h"
#include "platform/app/quit_signals.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iostream>
#include <random>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/display.h"
#include "platform/render/png.h"
#include "platform/render/render_types.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/joystick.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"

#include "platform/services/adnet.h"
#include "platform/services/adnet_settings.h"
#include "platform/core/random.h"
#include "platform/scene/scene_files.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"

#ifndef TH_DEFAULT_CONTENT_DIR
#define TH_DEFAULT_CONTENT_DIR "content"
#endif
#ifndef TH_DEFAULT_GENERATED_DIR
#define TH_DEFAULT_GENERATED_DIR "generated"
#endif

namespace th {

// The engine's optional systems live here, so this header stays free of their backends.
struct App::Modules {
    Screen screen;
    std::unique_ptr<AudioSystem> audio;
    std::unique_ptr<Input> input;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<Tweens> tweens;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<Display> display;
    std::unique_ptr<Renderer> renderer;
};

const char* AppOptions::usage() {
    return "usage: tidyholm [--headless [--script FILE|-] [--render]] [--data-dir DIR] [--seed N] [--dt SECONDS]\n"
           "                [--size WxH] [--safe-area L,T,R,B] [--content DIR] [--frames N]\n";
}

std::optional<AppOptions> AppOptions::parse(int argc, char** argv, std::string& error) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--render") {
            o.render = true;
        } else if (a == "--script") {
            const char* v = value("a file or -");
            if (!v) return std::nullopt;
            o.script = v;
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
            if (!v) return std::nullopt;
            char* end = nullptr;
            o.seed = std::strtoull(v, &end, 10);
            if (!*v || *end) return error = "--seed needs a number", std::nullopt;
        } else if (a == "--dt") {
            const char* v = value("seconds");
            if (!v) return std::nullopt;
            char* end = nullptr;
            o.dt = std::strtod(v, &end);
            if (!*v || *end || !(o.dt > 0 && o.dt <= 1)) return error = "--dt needs seconds in (0, 1]", std::nullopt;
        } else if (a == "--frames") {
            const char* v = value("a count");
            if (!v) return std::nullopt;
            o.maxFrames = std::atoi(v);
        } else if (a == "--size") {
            const char* v = value("WxH");
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
                return error = "--size needs WxH, e.g. 1280x720", std::nullopt;
            o.width = w;
            o.height = h;
        } else if (a == "--safe-area") {
            const char* v = value("L,T,R,B");
            if (!v) return std::nullopt;
            Insets in;
            char end = 0;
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
    if (!o.script.empty() && !o.headless) return error = "--script needs --headless", std::nullopt;
    return o;
}

std::uint64_t AppOptions::randomSeed() const {
    if (seed) return *seed;
    if (headless) return 1;
    std::random_device entropy;
    return (std::uint64_t(entropy()) << 32) ^ std::uint64_t(entropy());
}

App::App(AppOptions options) : options_(std::move(options)) {
    if (options_.contentDir.empty()) options_.contentDir = TH_DEFAULT_CONTENT_DIR;
    Random::seed(options_.randomSeed());
    if (!options_.dataDir.empty()) AppServices::setDataFolder(options_.dataDir);
    AppServices::settings() = ServiceSettings::load(options_.contentDir / "settings/app.json");
    if (options_.headless) AppServices::settings().urlOpenMode = UrlOpenMode::Record;
    Resources::setRoots({options_.contentDir, TH_DEFAULT_GENERATED_DIR});
    AdSettings ads = AdSettings::load(options_.contentDir / "settings/ads.json");
    if (options_.headless && ads.autoCloseSeconds <= 0) ads.autoCloseSeconds = 2.0;  // no one to press close
    AdNetwork::shared().configure(ads);
    world_ = std::make_unique<World>();
    scenes_ = std::make_unique<SceneFiles>(options_.contentDir);
    store_ = std::make_unique<Store>(Store::open(AppServices::dataFolder() / "save.db"));
    modules_ = std::make_unique<Modules>();
    modules_->screen.setSize(Vec2(options_.width, options_.height), Vec2(options_.width, options_.height));
    if (options_.safeArea) modules_->screen.setSafeArea(*options_.safeArea);
    world_->setService<Screen>(&modules_->screen);
    modules_->audio = std::make_unique<AudioSystem>();
    modules_->input = std::make_unique<Input>();
    modules_->input->install(*world_);  // before the UI, which reads the frame's pointer actions
    modules_->physics = std::make_unique<PhysicsWorld>(*world_);
    modules_->tweens = std::make_unique<Tweens>(*world_);
    modules_->ui = std::make_unique<UiSystem>();
    modules_->ui->install(*world_);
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
            modules_->screen.setSize(Vec2(modules_->display->drawableSize()), Vec2(modules_->display->windowSize()));
        }
    }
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
        for (auto& [k, v] : j.at("layers").items()) Layers::setName(std::stoi(k), v.get<std::string>());
        world_->setBuildScenes(j.at("scenes").get<std::vector<std::string>>());
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

bool App::startUp(std::string& error) {
    try {
        loadProjectSettings();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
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
    quit();
    return status;
}

int App::runConsole(std::istream& script, std::ostream& out) {
    Console console(*this, out);
    int status = console.run(script);
    return reportSceneError(out) ? 2 : status;
}

bool App::reportSceneError(std::ostream& out) {
    if (!sceneError_) return false;
    out << "ERROR scene: " << scenes_->lastError() << "\n";
    return true;
}

void App::frame(double dt) {
    applyScreen();
    AdNetwork::shared().update(dt);
    world_->frame(dt);
}

void App::step() {
    frame(options_.dt);
    if (!scenes_->lastError().empty() && !sceneError_) {
        sceneError_ = true;
        AppServices::requestQuit();
    }
}

Display* App::display() { return modules_->display.get(); }
Screen& App::screen() { return modules_->screen; }

void App::applyScreen() {
    if (screenVersion_ == modules_->screen.version()) return;
    screenVersion_ = modules_->screen.version();
    modules_->input->setUiSpace(modules_->screen.space());
}
Input& App::input() { return *modules_->input; }
bool App::rendering() const { return modules_->renderer != nullptr; }

namespace {
// Screen pixels with the origin at the bottom left (the console's) to UI units and back.
Vec2 screenToUi(const UiSpace& s, Vec2 p) { return s.windowToUi({p.x, s.window.y - p.y}); }
Vec2 uiToScreen(const UiSpace& s, Vec2 ui) {
    Vec2 w = s.uiToWindow(ui);
    return {w.x, s.window.y - w.y};
}

bool knownKey(const std::string& name) {
    static const char* named[] = {"Space", "Escape", "Return", "Tab", "Backspace", "LeftShift", "RightShift",
                                  "LeftControl", "RightControl", "LeftAlt", "RightAlt", "UpArrow", "DownArrow",
                                  "LeftArrow", "RightArrow"};
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return true;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        return n >= 1 && n <= 12;
    }
    for (const char* k : named)
        if (strcasecmp(k, name.c_str()) == 0) return true;
    return false;
}
}  // namespace

void App::touch(int id, TouchPhase phase, Vec2 screenPos) {
    Touch::Phase p = phase == TouchPhase::Down ? Touch::Phase::Began
                   : phase == TouchPhase::Move ? Touch::Phase::Moved
                                               : Touch::Phase::Ended;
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

std::optional<std::string> App::textOf(Node& n) {
    if (auto* t = n.getComponent<Text>()) return t->text();
    return std::nullopt;
}

bool App::lookAt(Node& target, std::string& error) {
    if (lookAtHandler) return lookAtHandler(target, error);
    Node* cam = nullptr;
    world_->forEachNode([&](Node& n) {
        if (n.shown() && n.tag() == "MainCamera") return cam = &n, false;
        return true;
    });
    if (!cam) return error = "no shown object tagged MainCamera", false;
    Vec3 d = target.position() - cam->position();
    if (glm::length(d) < 1e-5f) return error = "the camera is at the target", false;
    d = glm::normalize(d);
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
                Vec2 edge = centre + Vec2((r.max.x - r.min.x) * 0.5f * std::max(j->handleRange, 0.01f) * 1.2f, 0);
                Vec2 a = uiToScreen(s, centre), b = uiToScreen(s, edge);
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
