#pragma once
// Runs the game binary headless as a child process, the way a player's phone would: it can be left to
// finish or killed with SIGKILL after a delay. Standard output goes through a pseudo-terminal so the
// game writes it line by line, and every line written before a kill is seen.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace robust {

struct GameRun {
    int exitCode = -1;    // the exit status, or -1 when a signal ended the process
    int signal = 0;       // the signal that ended it, or 0
    bool timedOut = false;  // it outlived the time limit and was killed
    std::string out;      // standard output, line ends as "\n"
    std::string log;      // standard error (the engine's log)
    std::chrono::duration<double> elapsed{};
};

struct GameLaunch {
    GameLaunch(std::filesystem::path script, std::filesystem::path dataDir)
        : script(std::move(script)), dataDir(std::move(dataDir)) {}
    std::filesystem::path script;
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> contentDir;
    int seed = 1;
    // SIGKILL this long after the start; none: let it finish.
    std::optional<std::chrono::duration<double>> killAfter;
    // A run that is not killed and lasts longer than this is killed and marked timedOut.
    std::chrono::duration<double> timeLimit = std::chrono::seconds(120);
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
