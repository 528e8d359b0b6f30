// The game's performance budget, each figure next to its reference: launch to the first main-menu
// frame, the work of one house load, the frame while walking in the largest house (headless and
// rendered at 1280 x 720), and the peak memory of a session through every house.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "floor_pass.h"
#include "game/feedback.h"
#include "game/ray_cast_sript.h"
#include "game_session.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "player/first_person_controller.h"

namespace {

using bench::GameSession;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr std::size_t kHouses = 4;

// The parts of one house load's own work, in CPU ms.
struct LoadParts {
    double call = 0;        // the starting call
    double firstExtra = 0;  // the first loading frame beyond a plain one
    double lastExtra = 0;   // the last loading frame (progress, emails, task lists) beyond a plain one
    double plainFrame = 0;
    double total() const { return call + firstExtra + lastExtra; }
};
LoadParts loadWork(GameSession& s, std::size_t k, std::vector<double>& frames);

// The game runs once per process: every in-process benchmark of one mode shares one session, and the
// rendered one needs a process of its own (--benchmark_filter=Rendered).
GameSession* session(benchmark::State& state, bool render) {
    // Never torn down: the process ends right after the benchmarks.
    static GameSession* s = nullptr;
    static bool rendered = false;
    static std::filesystem::path dir;
    if (!s) {
        s = new GameSession(render), rendered = render;
        dir = s->dataDir();
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    if (rendered != render) {
        state.SkipWithError(
            "the game runs once per process; run this benchmark alone with --benchmark_filter");
        return nullptr;
    }
    return s;
}

// The house with the most objects, by loading each once.
std::size_t largestHouse(GameSession& s, std::size_t& nodes) {
    std::vector<double> frames;
    std::size_t largest = 0;
    nodes = 0;
    for (std::size_t k = 0; k < kHouses; ++k) {
        s.leaveHouse();
        loadWork(s, k, frames);
        if (std::size_t n = s.houseNodeCount(); n > nodes) nodes = n, largest = k;
    }
    return largest;
}

// A child's peak resident set is at least that of the process that spawned it (the figure survives
// exec), so the child runs must come before the in-process game; this shows they did.
double spawnerMaxRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// The number of frames after which the main menu is first shown, from one probing run.
int framesToMainMenu() {
    static int frames = [] {
        // Line 1 and every odd line after it expect the menu hidden; the first failing one, line
        // 2n + 1, follows n frames.
        std::string script = "expect \"/Canvas/Main Menu\" hidden\n";
        for (int i = 0; i < 300; ++i) script += "frames 1\nexpect \"/Canvas/Main Menu\" hidden\n";
        std::istringstream out(bench::runGame(script).output);
        for (std::string line; std::getline(out, line);)
            if (line.rfind("FAIL line ", 0) == 0) return (std::stoi(line.substr(10)) - 1) / 2;
        return -1;
    }();
    return frames;
}

// The launch floor's run (bench/launch_floor): a bare SDL + GL program's first frame; drawn, that
// frame also draws a quad from a picture and one from a glyph atlas.
bench::ChildRun launchFloor(bool windowed, bool drawn = false) {
    std::vector<std::string> cmd = {TH_LAUNCH_FLOOR_BIN};
    if (!windowed) cmd.emplace_back("--hidden");
    if (drawn) cmd.emplace_back("--draw");
    return bench::runProgram(cmd, windowed ? nullptr : "offscreen");
}

// Where the game runs: 0 off screen (SDL's offscreen driver), 1 with the X server in DISPLAY (Xvfb).
const char* videoDriver(benchmark::State& state) { return state.range(0) ? nullptr : "offscreen"; }
bool needsDisplay(benchmark::State& state) {
    if (state.range(0) && !std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server in DISPLAY (xvfb-run)");
        return true;
    }
    return false;
}

// Mesa's shader cache for the child processes while it lives: off (every launch compiles its shaders,
// as the first one on a machine does), or on in a folder of its own, which the first runs fill.
class ShaderCache {
public:
    explicit ShaderCache(bool warm)
        : was_(get("MESA_SHADER_CACHE_DISABLE")), dirWas_(get("MESA_SHADER_CACHE_DIR")) {
        if (!warm) {
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
            return;
        }
        dir_ = std::filesystem::temp_directory_path() / ("th-shader-cache-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
        setenv("MESA_SHADER_CACHE_DIR", dir_.c_str(), 1);
    }
    ~ShaderCache() {
        restore("MESA_SHADER_CACHE_DISABLE", was_);
        restore("MESA_SHADER_CACHE_DIR", dirWas_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    ShaderCache(const ShaderCache&) = delete;
    ShaderCache& operator=(const ShaderCache&) = delete;

private:
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> was_, dirWas_;
    std::filesystem::path dir_;
};

// Wall time of the real binary, rendering, from launch until it has run the first frame that shows the
// main menu; it then ends at once with SIGKILL, so no teardown is counted. Each run is followed by the
// launch floor's, so both meet the same machine load; medians of both, and the same launch ended
// before its first frame. With cache:1, Mesa's shader cache is on and filled by a first run of each
// program that is not counted: every launch after a machine's first.
void BM_LaunchToMainMenu(benchmark::State& state) {
    if (needsDisplay(state)) return;
    int frames = framesToMainMenu();
    if (frames < 0) return state.SkipWithError("the main menu was never shown");
    ShaderCache cache(state.range(1) != 0);
    if (state.range(1)) {
        // Ended by quitting: the cache is written behind the frames, a kill could lose it.
        bench::runGame("frames " + std::to_string(frames) + "\nquit\n", {"--render"}, videoDriver(state));
        launchFloor(state.range(0) != 0);
        launchFloor(state.range(0) != 0, true);
    }
    std::vector<double> game, floor, drawnFloor, before;
    long rss = 0, floorRss = 0;
    for (auto _ : state) {
        bench::ChildRun r = bench::runGame("frames " + std::to_string(frames) + "\ncrash\n", {"--render"},
                                           videoDriver(state));
        if (r.status != 128 + 9)
            return state.SkipWithError(("unexpected exit " + std::to_string(r.status)).c_str());
        bench::ChildRun f = launchFloor(state.range(0) != 0);
        if (f.status != 0) return state.SkipWithError("the launch floor failed");
        bench::ChildRun d = launchFloor(state.range(0) != 0, true);
        if (d.status != 0) return state.SkipWithError("the drawn launch floor failed");
        bench::ChildRun b = bench::runGame("crash\n", {"--render"}, videoDriver(state));
        game.push_back(r.wallMs), floor.push_back(f.wallMs), drawnFloor.push_back(d.wallMs);
        before.push_back(b.wallMs);
        state.SetIterationTime(r.wallMs / 1e3);
        rss = r.maxRssKb, floorRss = f.maxRssKb;
    }
    state.counters["frames"] = frames;
    state.counters["median_ms"] = bench::spread(game).median;
    state.counters["floor_median_ms"] = bench::spread(floor).median;
    state.counters["drawn_floor_median_ms"] = bench::spread(drawnFloor).median;
    state.counters["before_first_frame_ms"] = bench::spread(before).median;
    state.counters["spawner_maxrss_MB"] = spawnerMaxRssMb();
    state.counters["maxrss_MB"] = double(rss) / 1024.0;
    state.counters["floor_maxrss_MB"] = double(floorRss) / 1024.0;
}
BENCHMARK(BM_LaunchToMainMenu)
    ->ArgNames({"x11", "cache"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Peak resident memory of the real binary, rendering, for a session that enters every house and goes
// home; beside it the launch floor's and a launch that stops at the first main-menu frame.
void BM_PeakMemorySession(benchmark::State& state) {
    if (needsDisplay(state)) return;
    std::string script =
        "wait 0.5\nstore-set Tutorial int 1\npress \"/Canvas/Main Menu/Buttons/Play\"\nwait 1.5\n";
    for (const char* house : {"House 1", "House 2", "House 3"})
        script += "call type:rayCastSript ChangeHouse \"/" + std::string(house) + "\"\nwait 1.5\n" +
                  "expect-field type:rayCastSript rayCastSript HouseName \"" + house + "\"\n";
    script += "call type:rayCastSript MyHouse\nwait 1.5\nexpect /Canvas/Loading hidden\nquit\n";
    long rss = 0;
    for (auto _ : state) {
        bench::ChildRun r = bench::runGame(script, {"--render"}, videoDriver(state));
        if (r.status != 0) return state.SkipWithError(("session failed: " + r.output).c_str());
        state.SetIterationTime(r.wallMs / 1e3);
        rss = std::max(rss, r.maxRssKb);
    }
    int frames = framesToMainMenu();
    bench::ChildRun ref = bench::runGame("frames " + std::to_string(frames < 0 ? 1 : frames) + "\ncrash\n",
                                         {"--render"}, videoDriver(state));
    state.counters["maxrss_MB"] = double(rss) / 1024.0;
    state.counters["spawner_maxrss_MB"] = spawnerMaxRssMb();
    state.counters["menu_maxrss_MB"] = double(ref.maxRssKb) / 1024.0;
    state.counters["floor_maxrss_MB"] = double(launchFloor(state.range(0) != 0).maxRssKb) / 1024.0;
}
BENCHMARK(BM_PeakMemorySession)
    ->ArgName("x11")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Loads house k as the game does and returns the CPU ms of the load's own work: the starting call
// (the copy of the house and its activation when the routine runs at once) plus what the first and
// the last loading frame (the saved progress, emails and task lists) take beyond a plain loading
// frame. The eleven frames of the bar and its half second are left out.
LoadParts loadWork(GameSession& s, std::size_t k, std::vector<double>& frames) {
    frames.clear();
    LoadParts p;
    p.call = s.startLoad(k);
    for (int i = 0; i < 600 && (frames.empty() || s.loading()); ++i) {
        double before = bench::processCpuMs();
        s.step();
        frames.push_back(bench::processCpuMs() - before);
    }
    if (frames.size() < 3) {
        p.lastExtra = frames.empty() ? 0 : frames.back();
        return p;
    }
    std::vector<double> inner(frames.begin() + 1, frames.end() - 1);
    p.plainFrame = bench::spread(inner).median;
    p.firstExtra = frames.front() - p.plainFrame;
    p.lastExtra = frames.back() - p.plainFrame;
    return p;
}

void BM_HouseLoad(benchmark::State& state) {
    auto k = std::size_t(state.range(0));
    GameSession* play = session(state, false);
    if (!play) return;
    GameSession& s = *play;
    std::vector<double> frames, works, calls, firsts, lasts, plains;
    for (auto _ : state) {
        state.PauseTiming();
        s.leaveHouse();
        state.ResumeTiming();
        LoadParts p = loadWork(s, k, frames);
        works.push_back(p.total());
        calls.push_back(p.call), firsts.push_back(p.firstExtra), lasts.push_back(p.lastExtra);
        plains.push_back(p.plainFrame);
        state.SetIterationTime(p.total() / 1e3);
    }
    state.SetLabel(s.controller().HouseName);
    state.counters["nodes"] = double(s.houseNodeCount());
    state.counters["load_frames"] = double(frames.size());
    state.counters["median_ms"] = bench::spread(works).median;
    state.counters["call_ms"] = bench::spread(calls).median;
    state.counters["first_extra_ms"] = bench::spread(firsts).median;
    state.counters["last_extra_ms"] = bench::spread(lasts).median;
    state.counters["plain_frame_ms"] = bench::spread(plains).median;
}
BENCHMARK(BM_HouseLoad)
    ->ArgName("house")
    ->DenseRange(0, kHouses - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One frame of the walk; a function of its own so a profiler can single it out
// (valgrind --tool=callgrind --toggle-collect='*walkingFrame*').
[[gnu::noinline]] void walkingFrame(GameSession& s) { s.step(); }

game::FirstPersonController* playerController(th::World& w) {
    game::FirstPersonController* found = nullptr;
    w.forEachNode([&](th::Node& n) {
        if (auto* c = n.getComponent<game::FirstPersonController>()) found = c;
        return found == nullptr;
    });
    return found;
}

// Frame k of the walk to and fro: 90 frames forward, 90 back, weaving a little.
void walkTo(game::FirstPersonController& fpc, int k) {
    fpc.vertical = (k / 90) % 2 ? -1.0f : 1.0f;
    fpc.horizontal = 0.4f * std::sin(float(k) * 0.02f);
}

// Enters the house with the most objects, as the game loads it; its object count in `nodes`.
std::size_t enterLargestHouse(GameSession& play, std::size_t& nodes) {
    std::size_t largest = largestHouse(play, nodes);
    std::vector<double> frames;
    play.leaveHouse();
    loadWork(play, largest, frames);
    return largest;
}

// CPU time of one frame while the player walks to and fro in the house with the most objects; the
// headless figure stands against the 60 fps budget, the rendered one against bench/render's bare loop.
void frameWhileWalking(benchmark::State& state, bool render) {
    GameSession* play = session(state, render);
    if (!play) return;
    std::size_t most = 0;
    enterLargestHouse(*play, most);
    game::FirstPersonController* fpc = playerController(play->app().world());
    if (!fpc) return state.SkipWithError("no player controller");
    int frame = 0;
    auto walk = [&] { walkTo(*fpc, frame++); };
    for (int i = 0; i < 60; ++i) walk(), play->step();
    th::Vec3 last = fpc->node()->position();
    double walked = 0, draws = 0, triangles = 0, shadowRedraws = 0, stillRedraws = 0, movingCasters = 0,
           texelsCopied = 0, texelsRedrawn = 0;
    th::Renderer* renderer = render ? play->app().world().service<th::Renderer>() : nullptr;
    // With rendering, each game frame is followed by its floor: the same meshes drawn bare, timed the
    // same way, so both see the same machine load.
    std::unique_ptr<bench::FloorPass> floor;
    std::vector<th::DrawRecord> records;
    if (renderer) {
        // The render scale under test (percent; the floor stays at full resolution).
        renderer->settings().autoRenderScale = false;
        renderer->settings().renderScale = float(state.range(0)) / 100.0f;
        floor = std::make_unique<bench::FloorPass>();
        renderer->recordDraws(&records);
    }
    std::vector<double> cpu, mainThread, wall, floorCpu, floorMainThread, floorWall;
    for (auto _ : state) {
        walk();
        double c0 = bench::processCpuMs(), t0 = bench::threadCpuMs(), w0 = bench::wallMs();
        walkingFrame(*play);
        cpu.push_back(bench::processCpuMs() - c0);
        mainThread.push_back(bench::threadCpuMs() - t0);
        wall.push_back(bench::wallMs() - w0);
        state.SetIterationTime(cpu.back() / 1e3);
        if (floor && renderer->mainCamera()) {
            th::Display& d = renderer->display();
            glm::ivec2 size = d.drawableSize();
            th::Camera& cam = *renderer->mainCamera();
            th::Mat4 viewProj = cam.projectionMatrix(float(size.x) / float(size.y)) * cam.viewMatrix();
            double fc = bench::processCpuMs(), ft = bench::threadCpuMs(), fw = bench::wallMs();
            floor->draw(records, viewProj, d.framebuffer(), size);
            floorCpu.push_back(bench::processCpuMs() - fc);
            floorMainThread.push_back(bench::threadCpuMs() - ft);
            floorWall.push_back(bench::wallMs() - fw);
        }
        th::Vec3 now = fpc->node()->position();
        walked += double(glm::length(now - last));
        last = now;
        if (renderer) {
            const th::RenderStats& rs = renderer->stats();
            draws += rs.drawCalls, triangles += rs.triangles, shadowRedraws += rs.shadowMapRendered;
            stillRedraws += rs.stillShadowsRendered, movingCasters += rs.movingCasters;
            texelsCopied += rs.shadowTexelsCopied;
            texelsRedrawn += rs.stillTexelsRedrawn;
        }
    }
    state.SetLabel(play->controller().HouseName);
    bench::Spread c = bench::spread(cpu), w = bench::spread(wall);
    state.counters["cpu_median_ms"] = c.median;
    state.counters["cpu_p99_ms"] = c.p99;
    state.counters["main_thread_median_ms"] = bench::spread(mainThread).median;
    state.counters["wall_median_ms"] = w.median;
    state.counters["wall_p99_ms"] = w.p99;
    state.counters["nodes"] = double(most);
    state.counters["walked_m"] = walked;
    if (!render) state.counters["budget_ms"] = kFrameBudgetMs;
    if (renderer) {
        renderer->recordDraws(nullptr);
        bench::Spread fc = bench::spread(floorCpu), fw = bench::spread(floorWall);
        state.counters["floor_cpu_median_ms"] = fc.median;
        state.counters["floor_cpu_p99_ms"] = fc.p99;
        state.counters["floor_main_thread_median_ms"] = bench::spread(floorMainThread).median;
        state.counters["floor_wall_median_ms"] = fw.median;
        state.counters["floor_wall_p99_ms"] = fw.p99;
        state.counters["floor_meshes"] = double(records.size());
        double n = double(state.iterations());
        state.counters["draws"] = draws / n;
        state.counters["triangles"] = triangles / n;
        state.counters["shadow_redraws"] = shadowRedraws / n;
        state.counters["still_shadow_redraws"] = stillRedraws / n;
        state.counters["moving_casters"] = movingCasters / n;
        state.counters["shadow_texels_copied"] = texelsCopied / n;
        state.counters["still_texels_redrawn"] = texelsRedrawn / n;
    }
}
void BM_FrameHeadless(benchmark::State& state) { frameWhileWalking(state, false); }

// What a tap could act on nearest ahead of the camera (within 4 m), or null.
th::Node* nearestTarget(th::World& w, const th::Node& eye) {
    th::Node* best = nullptr;
    float bestDistance = 4;
    w.forEachNode([&](th::Node& n) {
        for (const char* tag : {"TRASH BAG", "mould", "DryWall", "Bucket", "Door", "moveableObj"}) {
            if (!n.compareTag(tag) || !n.shown()) continue;
            th::Vec3 to = n.position() - eye.position();
            float d = glm::length(to);
            if (d < bestDistance && d > 0.1f && glm::dot(to / d, eye.forward()) > 0.6f)
                best = &n, bestDistance = d;
        }
        return true;
    });
    return best;
}

// The walk with the game's feedback shown on every other frame, so each frame with it has one without
// it beside it, at the same point of the walk and under the same machine load: shown, the nearest
// thing ahead that a tap could act on wears the outline (picked again every 90 frames) and the
// effects layer is up, where a task's reward plays all along (started again every 60 frames: the
// rising "+10", the coin count; the task bar's pulse runs in both). The argument picks the parts (1 the
// outline, 2 the reward, 3 both). Rendered, the wall time of each frame (the GPU work included),
// headless the process's CPU time.
void frameWithFeedback(benchmark::State& state, bool render) {
    GameSession* play = session(state, render);
    if (!play) return;
    std::size_t most = 0;
    enterLargestHouse(*play, most);
    th::World& w = play->app().world();
    game::FirstPersonController* fpc = playerController(w);
    game::FeedbackFx* fx = play->controller().feedback.get();
    th::Renderer* renderer = w.service<th::Renderer>();
    th::Node* eye = play->controller().mainCamera();
    th::Node* layer = fx ? fx->node()->findChild("Effects") : nullptr;
    if (!fpc || !fx || !eye || !layer || (render && !renderer))
        return state.SkipWithError("no player, camera, feedback or renderer");
    if (renderer) renderer->settings().autoRenderScale = false, renderer->settings().renderScale = 1;
    const bool outline = state.range(0) & 1, reward = state.range(0) & 2;
    std::vector<th::MeshRenderer*> marked;
    std::vector<double> on, off;
    int i = 0, coins = 0, outlined = 0;
    for (auto _ : state) {
        walkTo(*fpc, i);
        if (i % 90 == 0 && outline) {
            th::Node* target = nearestTarget(w, *eye);
            for (auto* m : marked) m->highlight = 0;
            marked = target ? target->getComponentsInChildren<th::MeshRenderer>()
                            : std::vector<th::MeshRenderer*>{};
        }
        if (i % 60 == 0 && reward) {
            fx->taskFinished(eye->position() + eye->forward() * 2.0f, 10, coins, coins + 10);
            coins += 10;
        }
        const bool shown = i % 2 == 1;
        for (auto* m : marked) m->highlight = shown ? 1.0f : 0.0f;
        if (reward) layer->setActive(shown);
        double c0 = bench::processCpuMs(), w0 = bench::wallMs();
        walkingFrame(*play);
        double t = render ? bench::wallMs() - w0 : bench::processCpuMs() - c0;
        state.SetIterationTime(t / 1e3);
        if (i >= 60) (shown ? on : off).push_back(t);
        outlined += shown && renderer && renderer->stats().highlighted > 0;
        ++i;
    }
    for (auto* m : marked) m->highlight = 0;
    layer->setActive(true);
    state.SetLabel(play->controller().HouseName);
    bench::Spread a = bench::spread(on), b = bench::spread(off);
    state.counters["on_median_ms"] = a.median;
    state.counters["off_median_ms"] = b.median;
    state.counters["on_p99_ms"] = a.p99;
    state.counters["off_p99_ms"] = b.p99;
    state.counters["on_frames"] = double(on.size());
    state.counters["off_frames"] = double(off.size());
    state.counters["outlined_frames"] = double(outlined);
}
void BM_FrameHeadlessFeedback(benchmark::State& state) { frameWithFeedback(state, false); }
void BM_FrameRenderedFeedback(benchmark::State& state) { frameWithFeedback(state, true); }
BENCHMARK(BM_FrameHeadlessFeedback)
    ->ArgName("parts")
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(900);
BENCHMARK(BM_FrameRenderedFeedback)
    ->ArgName("parts")
    ->Args({3})
    ->Args({1})
    ->Args({2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(900);
void BM_FrameRendered(benchmark::State& state) { frameWhileWalking(state, true); }
BENCHMARK(BM_FrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(BM_FrameRendered)
    ->ArgName("scale")
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace
