#include "platform/app/app.h"

#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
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
    std::unique_ptr<AudioSystem> audio;
};

const char* AppOptions::usage() {
    return "usage: tidyholm [--headless [--script FILE|-] [--render]] [--data-dir DIR] [--seed N] [--dt SECONDS]\n"
           "                [--size WxH] [--content DIR] [--frames N]\n";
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

App::App(AppOptions options) : options_(std::move(options)) {
    if (options_.contentDir.empty()) options_.contentDir = TH_DEFAULT_CONTENT_DIR;
    Random::seed(options_.seed);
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
    modules_->audio = std::make_unique<AudioSystem>();
    installStore(*world_, *store_);
}

App::~App() {
    world_.reset();  // components may still use the services while they go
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
    return options_.headless ? runHeadless() : runDesktop();
}

int App::runScript(std::istream& script, std::ostream& out) {
    std::string error;
    if (!startUp(error)) {
        out << "ERROR scene: " << error << "\n";
        return 2;
    }
    Console console(*this, out);
    int status = console.run(script);
    if (sceneError_) {
        out << "ERROR scene: " << scenes_->lastError() << "\n";
        status = 2;
    }
    quit();
    return status;
}

int App::runHeadless() {
    int status = 0;
    if (!options_.script.empty()) {
        Console console(*this, std::cout);
        if (options_.script == "-") {
            status = console.run(std::cin);
        } else {
            std::ifstream in(options_.script);
            if (!in) {
                std::cout << "ERROR: cannot read " << options_.script << "\n";
                return 2;
            }
            status = console.run(in);
        }
    } else {
        int frames = options_.maxFrames >= 0 ? options_.maxFrames : int(std::lround(5.0 / options_.dt));
        for (int i = 0; i < frames && !quitRequested(); ++i) step();
    }
    if (sceneError_) {
        std::cout << "ERROR scene: " << scenes_->lastError() << "\n";
        status = 2;
    }
    quit();
    return status;
}

int App::runDesktop() {
    // The windowed front end arrives with the renderer; until then the game runs headless.
    Log::info("no display front end yet: running headless for " + std::to_string(options_.maxFrames) + " frames");
    return runHeadless();
}

void App::step() {
    AdNetwork::shared().update(options_.dt);
    world_->frame(options_.dt);
    if (!scenes_->lastError().empty() && !sceneError_) {
        sceneError_ = true;
        AppServices::requestQuit();
    }
}

void App::touch(int, TouchPhase, Vec2) {}
bool App::key(const std::string&, bool) { return false; }
std::optional<Vec2> App::screenCenter(Node&) { return std::nullopt; }
std::optional<std::string> App::textOf(Node&) { return std::nullopt; }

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
    Node* player = nullptr;
    world_->forEachNode([&](Node& n) {
        if (n.tag() == "Player") return player = &n, false;
        return true;
    });
    if (!player) return error = "no object tagged Player", false;
    player->setPosition(position);
    return true;
}

bool App::screenshot(const std::string&, std::string& error) {
    error = "screenshots need --render";
    return false;
}

void App::quit() {
    quitting_ = true;
    AppServices::requestQuit();
    flushStore();
}

bool App::quitRequested() { return quitting_ || AppServices::quitRequested(); }

void App::flushStore() {
    if (store_) store_->flush();
}

void registerEngineTypes() { registerAudioTypes(); }

}  // namespace th
