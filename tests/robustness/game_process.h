#pragma once
// Runs the game binary as a child process, the way a player's phone would: it can be left to finish,
// killed with SIGKILL after a delay, or sent a signal that asks it to stop. Standard output goes through a
// pseudo-terminal so the game writes it line by line, and every line written before a kill is seen.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace robust {

struct GameRun {
    int exitCode = -1;      // the exit status, or -1 when a signal ended the process
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // it outlived the time limit and was killed
    std::string out;        // standard output, line ends as "\n"
    std::string log;        // standard error (the engine's log)
    std::chrono::duration<double> elapsed{};
    bool signalled = false;                    // the launch's signal was sent before the game ended
    std::chrono::duration<double> stopTime{};  // from that signal to the end
};

struct GameLaunch {
    GameLaunch(std::filesystem::path script, std::filesystem::path dataDir)
        : script(std::move(script)), dataDir(std::move(dataDir)) {}
    std::filesystem::path script;
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> contentDir;
    int seed = 1;
    // Sends `signal` this long after the start; none: let it finish.
    std::optional<std::chrono::duration<double>> killAfter;
    int signal = 9;  // SIGKILL
    // Counts killAfter from the moment the game has its SIGTERM handler, not from the start; or from
    // the moment its standard output first holds signalWhen.
    bool afterHandler = false;
    std::optional<std::string> signalWhen;
    // A run that lasts longer than this (after a signal other than SIGKILL: this long after it) is
    // killed and marked timedOut.
    std::chrono::duration<double> timeLimit = std::chrono::seconds(120);
    // Runs with a window (the desktop front end, off screen under SDL's offscreen driver) instead
    // of headless; the script is not used.
    bool windowed = false;
    // The script's text, fed through standard input, which stays open until the game ends (a
    // game that has run the text waits for more); the script file is not used.
    std::optional<std::string> scriptText;
    // RLIMIT_FSIZE of the game, in bytes.
    std::optional<long> fileSizeLimit;
};

// The game binary this suite was built against.
std::filesystem::path gameBinary();
// This folder in the source tree (scripts and fixtures).
std::filesystem::path sourceDir();
// The content folder the game uses by default.
std::filesystem::path contentDir();

GameRun runGame(const GameLaunch& launch);

// A fresh, empty folder under the system temp folder; removed again by the returned guard.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& text);
std::string readFile(const std::filesystem::path& path);

}  // namespace robust
