/*
 * Runs the game for measurement in two ways: as an App in this process, stepped frame by frame,
 * and as a spawned child whose time and peak memory are read when it is reaped. The session's
 * constructor finds the scene's controller, on which its other house operations depend. A child
 * run goes from runGame, which writes the script, to runProgram, which builds the environment,
 * spawns, waits and collects the output. Both ways work in fresh temporary folders that are
 * removed afterwards.
 */
#include "game_session.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/controller_helpers.h"
#include "game/game_types.h"
#include "game/ray_cast_sript.h"
#include "platform/core/log.h"
#include "world/houses.h"

extern char** environ;

namespace bench {

double processCpuMs() {
    // Seconds and nanoseconds are both brought to milliseconds: 2 s and 500,000,000 ns give 2500.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The clock's starting point is arbitrary, so only differences between two readings mean anything.
double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The process id and a serial keep names apart between processes and within one. Ids get reused,
// so a leftover folder of the same name is emptied first.
std::filesystem::path freshDir(const char* what) {
    static std::atomic<int> serial{0};
    auto dir =
        std::filesystem::temp_directory_path() /
        ("th_perf_" + std::string(what) + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void registerTypesOnce() {
    // A static's initialiser runs once, so further sessions do not register the types again.
    static bool done = [] {
        th::registerEngineTypes();
        game::registerGameTypes();
        return true;
    }();
    (void)done;
}

}  // namespace

GameSession::GameSession(bool render) : render_(render) {
    // The final 0 keeps a value already in the environment. Both variables must be set before the
    // App is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    th::Log::setEcho(false);
    registerTypesOnce();
    th::AppOptions o;
    o.headless = true;
    o.render = render;
    o.contentDir = TH_CONTENT_DIR;
    dataDir_ = freshDir("session");
    o.dataDir = dataDir_;
    app_ = std::make_unique<th::App>(o, th::installHouseExpander);
    std::istringstream script("wait 0.5\nstore-set Tutorial int 1\n");
    std::ostringstream out;
    app_->runScript(script, out);
    // The visitor returns true only while no controller has been found.
    app_->world().forEachNode([&](th::Node& n) {
        if (auto* c = n.getComponent<game::rayCastSript>()) controller_ = c;
        return controller_ == nullptr;
    });
    if (!controller_ || controller_->houses.empty()) {
        // Echo was turned off above; without this the reason for the abort would not be echoed.
        th::Log::setEcho(true);
        th::Log::error("perf: the game scene did not load: " + out.str());
        std::abort();
    }
    controller_->isTutorialCompleted = true;
}

GameSession::~GameSession() {
    // The App goes before the folder it was given as its data directory.
    app_.reset();
    std::filesystem::remove_all(dataDir_);
}

void GameSession::step() {
    app_->step();
    if (render_) glFinish();
}

void GameSession::leaveHouse() {
    controller_->mainMenuButton();
    for (int i = 0; i < 3; ++i) step();
}

// Times only the starting call; the rest of the load happens in later step() calls. An
// out-of-range k throws from at(). House 0 goes through play(), while the others get the same kind
// of start by hand: k = 2 sets OpenedEmail to 1.
double GameSession::startLoad(std::size_t k) {
    game::rayCastSript& c = *controller_;
    th::Node* house = c.houses.at(k).get();
    double before = processCpuMs();
    if (k == 0) {
        c.play();
    } else {
        game::show(c.MainMenu, false);
        game::show(c.LoadingScreen, true);
        c.OpenedEmail = int(k) - 1;
        c.HouseName = house->name();
        c.startRoutine(c.Init(house));
    }
    return processCpuMs() - before;
}

bool GameSession::loading() { return game::shown(controller_->LoadingScreen); }

// Counts the house's own node too, and gives 0 when no house is in play.
std::size_t GameSession::houseNodeCount() {
    std::size_t n = 0;
    std::function<void(th::Node&)> count = [&](th::Node& node) {
        ++n;
        for (std::size_t i = 0; i < node.childCount(); ++i) count(*node.child(i));
    };
    if (controller_->currHouse) count(*controller_->currHouse);
    return n;
}

// The median is the upper one for an even count: 10 samples give index 5, and p99 index 9 (9.9 cut
// down). Empty input leaves both at zero.
Spread spread(std::vector<double>& v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))];
    return s;
}

// The command needs at least the program, given as a path, since posix_spawn does not search PATH.
ChildRun runProgram(const std::vector<std::string>& command, const char* videoDriver) {
    ChildRun r;
    auto dir = freshDir("child");
    auto outFile = dir / "out.txt";
    // argv points into these strings, so they must stay unchanged until the spawn; the same holds
    // for env and envp.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment: ours, with the video driver chosen here (none: SDL picks, X when
    // DISPLAY is set).
    std::vector<std::string> env;
    // 16 is the length of the prefix with its equals sign. Dropping the inherited entry avoids a
    // duplicate when one is added below.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) env.emplace_back(*e);
    if (videoDriver) env.push_back(std::string("SDL_VIDEODRIVER=") + videoDriver);
    if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Output goes to a file rather than a pipe, so a talkative child cannot block on a full pipe
    // while this process only waits.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    double start = wallMs();
    pid_t pid = -1;
    // If the spawn or the wait fails, status stays -1 and the figures stay 0.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage u{};
        // wait4 reports the usage of this child, not the total over all children.
        if (wait4(pid, &status, 0, &u) == pid) {
            r.wallMs = wallMs() - start;
            r.maxRssKb = u.ru_maxrss;
            // A child killed by SIGKILL (9) gives 137.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(outFile);
    r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);
    return r;
}

ChildRun runGame(const std::string& script, const std::vector<std::string>& extraArgs,
                 const char* videoDriver) {
    auto dir = freshDir("script");
    auto scriptFile = dir / "session.script";
    // The temporary stream closes at the end of this statement, so the script is written out
    // before the child starts.
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {TH_TIDYHOLM_BIN,     "--headless",  "--script",
                                     scriptFile.string(), "--data-dir",  (dir / "data").string(),
                                     "--content",         TH_CONTENT_DIR};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    ChildRun r = runProgram(args, videoDriver);
    std::filesystem::remove_all(dir);
    return r;
}

}  // namespace bench
