// SIGTERM and SIGINT stop the game as the exit confirmation does, in the headless and the windowed
// front end alike, whenever they come: the game exits by itself with 128 + the signal, its store
// committed and sound. SIGXFSZ (a file size limit reached) does not end it.
//
// TH_SIGNAL_TRIALS (default 4) sets the trials per signal and front end; TH_SIGNAL_SEED (default 1)
// the seed of their moments.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/robustness/game_process.h"

namespace robust {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The game opens the store left behind cleanly and plays from it.
void expectReopensCleanly(const fs::path& data, const std::string& context) {
    GameRun check = runGame({sourceDir() / "kill_check.script", data});
    EXPECT_EQ(check.exitCode, 0) << context << "\n" << check.out << check.log;
    for (const char* bad : {"is damaged", "moved it to", "cannot open", "cannot save"})
        EXPECT_EQ(check.log.find(bad), std::string::npos) << context << ": " << bad << "\n" << check.log;
}

struct Stop {
    int signal;
    bool windowed;
};

std::string describe(const Stop& s) {
    return std::string(s.signal == SIGTERM ? "SIGTERM" : "SIGINT") + (s.windowed ? " windowed" : " headless");
}
// How gtest names a case in its output ("GetParam() = SIGTERM windowed", not the bytes).
void PrintTo(const Stop& s, std::ostream* os) { *os << describe(s); }

class SignalStops : public ::testing::TestWithParam<Stop> {};

// The headless game plays a session from standard input, then waits there for more; the windowed one
// sits at its main menu. The first trial signals the moment the handler exists (the game has not
// opened its window or store yet), the others anywhere in the next second and a half.
TEST_P(SignalStops, TheGameCommitsAndExitsWheneverTheSignalComes) {
    const Stop stop = GetParam();
    const int trials = envInt("TH_SIGNAL_TRIALS", 4);
    std::mt19937 rng(std::uint32_t(envInt("TH_SIGNAL_SEED", 1)) * 7919u +
                     std::uint32_t(stop.signal * 2 + stop.windowed));
    std::uniform_real_distribution<double> moment(0.0, 1.5);
    // The session without its last step, the exit confirmation's Yes.
    std::string play = readFile(sourceDir() / "kill_play.script");
    play.erase(play.rfind("press \"/Canvas/Exit Confirmation/Yes\""));
    double slowest = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const double after = trial == 0 ? 0.0 : moment(rng);
        const std::string context = describe(stop) + " after " + std::to_string(after) + " s";
        SCOPED_TRACE(context);
        TempDir tmp("th-signal");
        GameLaunch launch({}, tmp.path() / "data");
        launch.windowed = stop.windowed;
        if (!stop.windowed) launch.scriptText = play;
        launch.killAfter = Seconds(after);
        launch.afterHandler = true;
        launch.signal = stop.signal;
        launch.timeLimit = std::chrono::seconds(60);
        GameRun run = runGame(launch);
        ASSERT_TRUE(run.signalled) << "ended before the signal\n" << run.out << run.log;
        EXPECT_FALSE(run.timedOut) << run.out << run.log;
        EXPECT_EQ(run.signal, 0) << "the signal killed it\n" << run.log;
        EXPECT_EQ(run.exitCode, 128 + stop.signal) << run.out << run.log;
        EXPECT_NE(run.log.find(std::string("stopped by ") + (stop.signal == SIGTERM ? "SIGTERM" : "SIGINT")),
                  std::string::npos)
            << run.log;
        if (fs::exists(tmp.path() / "data" / "save.db")) expectReopensCleanly(tmp.path() / "data", context);
        slowest = std::max(slowest, run.stopTime.count());
    }
    std::printf("%s: %d stops, the slowest %.3f s from the signal to the exit\n", describe(stop).c_str(),
                trials, slowest);
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, SignalStops,
                         ::testing::Values(Stop{SIGTERM, false}, Stop{SIGINT, false}, Stop{SIGTERM, true},
                                           Stop{SIGINT, true}),
                         [](const auto& info) {
                             return std::string(info.param.signal == SIGTERM ? "Term" : "Int") +
                                    (info.param.windowed ? "Windowed" : "Headless");
                         });

// Writes made a frame before the signal are not yet due for the store's own commit (half a second of
// game time); they are on disk after the stop all the same.
TEST(SignalCommit, WritesOfTheLastFrameAreSavedOnTheWayOut) {
    TempDir tmp("th-signal-commit");
    GameLaunch launch({}, tmp.path() / "data");
    launch.scriptText = "wait 1.2\nstore-set \"Signal probe\" int 7\nframes 1\nstore \"Signal probe\"\n";
    launch.signalWhen = "Signal probe = int 7";
    launch.killAfter = Seconds(0.05);
    launch.signal = SIGTERM;
    launch.timeLimit = std::chrono::seconds(60);
    GameRun run = runGame(launch);
    ASSERT_TRUE(run.signalled) << run.out << run.log;
    ASSERT_EQ(run.exitCode, 128 + SIGTERM) << run.out << run.log;

    writeFile(tmp.path() / "check.script", "expect-store \"Signal probe\" int 7\nquit\n");
    GameRun check = runGame({tmp.path() / "check.script", tmp.path() / "data"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.log;
}

// A size limit on the files the game writes: the store's writes fail (at its first commit, or at
// opening with a smaller limit) and it says so, and the game plays on to its end.
TEST(SignalFileSize, AFileSizeLimitFailsWritesWithoutEndingTheGame) {
    TempDir tmp("th-signal-fsize");
    // The session as a player plays it with the failed save's notice on screen: it covers the top of
    // the settings panel until tapped away.
    std::string play = readFile(sourceDir() / "kill_play.script");
    const std::string prompts = "press \"/Canvas/Settings/Prompts Toggle\"";
    play.insert(play.find(prompts), "press \"/Canvas/Save Notice/Card\"\n");
    GameLaunch launch({}, tmp.path() / "data");
    launch.scriptText = play;
    launch.fileSizeLimit = 32 * 1024;
    GameRun run = runGame(launch);
    EXPECT_EQ(run.signal, 0) << run.out << run.log;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.log;
    EXPECT_TRUE(run.log.find("store: cannot save") != std::string::npos ||
                run.log.find("store: cannot open") != std::string::npos)
        << run.log;
}

}  // namespace
}  // namespace robust
