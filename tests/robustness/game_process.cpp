#include "tests/robustness/game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <algorithm>

extern char** environ;

namespace robust {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path gameBinary() { return TH_GAME_BINARY; }
fs::path sourceDir() { return TH_ROBUST_DIR; }
fs::path contentDir() { return TH_CONTENT_DIR; }

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                      std::to_string(rd() % 100000));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temp folder for " + prefix);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

namespace {

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void check(bool ok, const char* what) {
    if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

// Reads what is there without blocking; false once the other side is gone for good.
bool drain(int fd, std::string& into) {
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, std::size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;  // EOF, or EIO once the terminal's last writer closed it
    }
}

std::string withoutCarriageReturns(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

}  // namespace

GameRun runGame(const GameLaunch& launch) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);

    Fd master;
    master.fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    check(master.fd >= 0, "posix_openpt");
    check(::fcntl(master.fd, F_SETFD, FD_CLOEXEC) == 0, "fcntl");
    check(::grantpt(master.fd) == 0 && ::unlockpt(master.fd) == 0, "grantpt");
    const std::string slave = ::ptsname(master.fd);
    check(::fcntl(master.fd, F_SETFL, O_NONBLOCK) == 0, "fcntl");

    const fs::path logPath = launch.dataDir.parent_path() / (launch.dataDir.filename().string() + ".log");
    std::vector<std::string> args = {gameBinary().string(), "--headless",  "--seed",
                                     std::to_string(launch.seed), "--data-dir", launch.dataDir.string(),
                                     "--script", launch.script.string()};
    if (launch.contentDir) {
        args.push_back("--content");
        args.push_back(launch.contentDir->string());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, slave.c_str(), O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    GameRun run;
    const auto start = Clock::now();
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + args[0]);

    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      launch.killAfter ? *launch.killAfter : launch.timeLimit);
    int status = 0;
    bool ended = false, killed = false;
    while (!ended) {
        pollfd p{master.fd, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ::poll(&p, 1, int(std::clamp<long long>(left, 0, 5)));
        drain(master.fd, run.out);
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        } else if (!killed && Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
            run.timedOut = !launch.killAfter;
            ::waitpid(pid, &status, 0);
            ended = true;
        }
    }
    run.elapsed = Clock::now() - start;
    // What the game wrote just before it ended is still in the terminal.
    while (drain(master.fd, run.out)) {
        pollfd p{master.fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) break;
    }
    run.out = withoutCarriageReturns(run.out);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.log = readFile(logPath);
    std::error_code ec;
    fs::remove(logPath, ec);
    return run;
}

}  // namespace robust
