#pragma once
// The real game in process and as a child process, for the performance benchmarks.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/app.h"

namespace game {
class rayCastSript;
}

namespace bench {

// CPU time of every thread of this process, in milliseconds.
double processCpuMs();
// CPU time of the calling thread only, in milliseconds (with rendering: the game's own work plus the
// driver's vertex and set-up work, without the rasterizer threads).
double threadCpuMs();
// Monotonic wall clock, in milliseconds.
double wallMs();

// One in-process App in a fresh data folder, brought through the start scene into the game scene.
class GameSession {
public:
    explicit GameSession(bool render);
    ~GameSession();

    th::App& app() { return *app_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    game::rayCastSript& controller() { return *controller_; }
    void step();  // one frame; with rendering, waits until the GPU work is done

    // Leaves the house in play (as the main menu does) and settles the deferred teardown.
    void leaveHouse();
    // Starts loading house k (0: the own house) as the game does; returns the CPU ms of the call.
    double startLoad(std::size_t k);
    bool loading();                // the loading screen is up
    std::size_t houseNodeCount();  // objects under the house in play

private:
    bool render_;
    std::filesystem::path dataDir_;
    std::unique_ptr<th::App> app_;
    game::rayCastSript* controller_ = nullptr;
};

// Median and 99th percentile of samples (sorted in place).
struct Spread {
    double median = 0, p99 = 0;
};
Spread spread(std::vector<double>& v);

// A child run of the real binary: its wall time and peak resident set.
struct ChildRun {
    int status = -1;  // exit status, or 128 + signal
    double wallMs = 0;
    long maxRssKb = 0;
    std::string output;
};
// A program with its arguments, its output captured; videoDriver sets SDL_VIDEODRIVER for it (null:
// unset, so SDL picks).
ChildRun runProgram(const std::vector<std::string>& command, const char* videoDriver = "offscreen");
// The game headless with a console script (and more options).
ChildRun runGame(const std::string& script, const std::vector<std::string>& extraArgs = {},
                 const char* videoDriver = "offscreen");

}  // namespace bench
