/*
 * Runs the game as a child process and reports its output, log, exit status, ending signal and
 * timing. runGame gives the child a pseudo-terminal for standard output, a log file for standard
 * error and a script by path or pipe, then loops: it gathers output, looks for the child's end and
 * sends a signal when a deadline passes. The log is created beside the data folder, so that
 * folder's parent must exist before the call. TempDir and the file helpers prepare such folders
 * for tests.
 */
#include "tests/robustness/game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

// Handed to posix_spawn, so the child sees the variables set at the start of runGame. POSIX leaves
// this declaration to the program.
extern char** environ;

namespace robust {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path gameBinary() { return TH_GAME_BINARY; }
fs::path sourceDir() { return TH_ROBUST_DIR; }
fs::path contentDir() { return TH_CONTENT_DIR; }

TempDir::TempDir(const std::string& prefix) {
    // Tells apart folders made by one process; the process id separates test programs running side
    // by side, and the random part avoids leftovers from a reused id.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p =
            fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        // Returns false if the folder already exists, so making it is also the test for a free
        // name, with no gap between the two.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temp folder for " + prefix);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A file that can't be opened gives an empty string, not an exception.
std::string readFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

namespace {

// Closes a descriptor on every way out.
struct Fd {
    // -1 means nothing is held. Don't copy an Fd: both copies would close the same number.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads errno, so call it directly on the result of a call that sets it.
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

// Whether the process has a handler for signal (the SigCgt mask of /proc/PID/status).
bool catches(pid_t pid, int signal) {
    // The mask is hexadecimal with signal 1 in the lowest bit, so SIGTERM, 15, is bit 14. A
    // process that is gone has no status file and counts as not catching.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Whether the child has not ended yet (without reaping it).
bool running(pid_t pid) {
    // With WNOHANG, waitid also returns 0 when nothing has ended, and si_pid then stays 0. WNOWAIT
    // leaves the exit status for the later waitpid.
    siginfo_t info{};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// The terminal turns each line feed into a carriage return and line feed; tests search for plain
// lines.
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
    // The child must not inherit the master side. It opens the other side by name instead.
    check(::fcntl(master.fd, F_SETFD, FD_CLOEXEC) == 0, "fcntl");
    check(::grantpt(master.fd) == 0 && ::unlockpt(master.fd) == 0, "grantpt");
    // Copied at once, because ptsname returns a static buffer.
    const std::string slave = ::ptsname(master.fd);
    check(::fcntl(master.fd, F_SETFL, O_NONBLOCK) == 0, "fcntl");

    const fs::path logPath = launch.dataDir.parent_path() / (launch.dataDir.filename().string() + ".log");
    std::vector<std::string> args = {gameBinary().string(), "--seed", std::to_string(launch.seed),
                                     "--data-dir", launch.dataDir.string()};
    if (!launch.windowed) {
        args.insert(args.end(), {"--headless", "--script", launch.scriptText ? "-" : launch.script.string()});
    }
    if (launch.contentDir) {
        args.push_back("--content");
        args.push_back(launch.contentDir->string());
    }
    // These pointers lead into the strings of args, which must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Fd scriptIn, scriptOut;  // the game's standard input when the script comes that way
    if (launch.scriptText) {
        int ends[2];
        // Both ends close on exec, while the duplicate on descriptor 0 stays open in the child.
        check(::pipe2(ends, O_CLOEXEC) == 0, "pipe2");
        scriptIn.fd = ends[0];
        scriptOut.fd = ends[1];
        posix_spawn_file_actions_adddup2(&actions, scriptIn.fd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    // With a terminal as standard output, the C library normally flushes after each line, so text
    // awaited through signalWhen arrives promptly.
    posix_spawn_file_actions_addopen(&actions, 1, slave.c_str(), O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    GameRun run;
    const auto start = Clock::now();
    pid_t pid = -1;
    // The limit is inherited: set it around the spawn only (this test process writes nothing then).
    rlimit oldLimit{};
    if (launch.fileSizeLimit) {
        check(::getrlimit(RLIMIT_FSIZE, &oldLimit) == 0, "getrlimit");
        rlimit limit = oldLimit;
        // Lowers the soft limit alone, since an unprivileged process can't raise a hard limit
        // again.
        limit.rlim_cur = rlim_t(*launch.fileSizeLimit);
        check(::setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit");
    }
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Restored before rc is looked at, so a failed spawn doesn't leave the test process limited.
    if (launch.fileSizeLimit) ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so check(), which reads errno, doesn't fit here.
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn " + args[0]);
    if (launch.scriptText) {
        ::close(scriptIn.fd);
        // Keeps the destructor from closing a number that may have been given out again.
        scriptIn.fd = -1;
        const std::string& text = *launch.scriptText;  // small: fits the pipe's buffer
        check(::write(scriptOut.fd, text.data(), text.size()) == ssize_t(text.size()), "write script");
    }

    auto signalAt = start;
    if (launch.killAfter && launch.afterHandler) {
        // Both quit signals: they are caught one after the other, and a slow (sanitized) start can be
        // signalled between the two.
        while (!(catches(pid, SIGTERM) && catches(pid, SIGINT)) && Clock::now() - start < launch.timeLimit &&
               running(pid))
            ::usleep(500);
        // killAfter counts from the moment the handlers are in place, not from the spawn.
        signalAt = Clock::now();
    }
    auto deadline = launch.killAfter
                        ? signalAt + std::chrono::duration_cast<Clock::duration>(*launch.killAfter)
                        : start + std::chrono::duration_cast<Clock::duration>(launch.timeLimit);
    int status = 0;
    bool ended = false, killed = false;
    Clock::time_point signalled{};
    bool waitingForOutput = launch.killAfter && launch.signalWhen;
    // Until the awaited text appears there is no moment to signal; the time limit is tested
    // separately in the loop.
    if (waitingForOutput) deadline = Clock::time_point::max();
    while (!ended) {
        pollfd p{master.fd, POLLIN, 0};
        // Clamped to 0 to 5 ms before the cast to int, so a far deadline can't overflow and the
        // child's end is noticed soon.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ::poll(&p, 1, int(std::clamp<long long>(left, 0, 5)));
        // Also keeps the terminal's buffer from filling up, which would block the game in a write.
        drain(master.fd, run.out);
        // Carriage returns are still in the text here, so the awaited text should not span a line
        // break.
        if (waitingForOutput && run.out.find(*launch.signalWhen) != std::string::npos) {
            waitingForOutput = false;
            deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(*launch.killAfter);
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
        } else if (waitingForOutput && Clock::now() - start > launch.timeLimit) {
            ::kill(pid, SIGKILL);  // the awaited output never came
            killed = run.timedOut = true;
            ::waitpid(pid, &status, 0);
            ended = true;
        } else if (!killed && Clock::now() >= deadline) {
            // With killAfter of 1 s, SIGTERM and a limit of 30 s, the signal goes out at 1 s and
            // SIGKILL follows at 31 s, marked as timedOut.
            if (launch.killAfter && !run.signalled && launch.signal != SIGKILL) {
                // Asked to stop: it has the time limit to do so.
                ::kill(pid, launch.signal);
                run.signalled = true;
                signalled = Clock::now();
                deadline = signalled + std::chrono::duration_cast<Clock::duration>(launch.timeLimit);
                continue;
            }
            // A SIGKILL the caller asked for counts as signalled, not as a timeout.
            if (launch.killAfter && !run.signalled) {
                run.signalled = true;
                signalled = Clock::now();
            } else {
                run.timedOut = true;
            }
            ::kill(pid, SIGKILL);
            killed = true;
            ::waitpid(pid, &status, 0);
            ended = true;
        }
    }
    if (run.signalled) run.stopTime = Clock::now() - signalled;
    run.elapsed = Clock::now() - start;
    // What the game wrote just before it ended is still in the terminal.
    while (drain(master.fd, run.out)) {
        // Waits up to 20 ms for more; silence or a closed terminal ends the loop.
        pollfd p{master.fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) break;
    }
    run.out = withoutCarriageReturns(run.out);
    // A child either exits or is ended by a signal, so one of these two fields keeps its initial
    // value.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.log = readFile(logPath);
    std::error_code ec;
    fs::remove(logPath, ec);
    return run;
}

}  // namespace robust
