/*
 * Opens URLs with an external program, or in a browser tab under Emscripten, and keeps a bounded
 * record of the attempts. open() validates the URL, asks shouldLaunch() whether the settings and
 * desktop session allow a launch, starts the opener and records the outcome. Outside the browser,
 * started processes are listed in children() until they are collected, either by reapFinished() at
 * the next open() or by the blocking waitForLaunched(). The record and the child list are
 * function-local statics without locking.
 */
#include "platform/services/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/app_services.h"

extern char** environ;

namespace th {
namespace {
std::deque<OpenedUrl>& record() {
    static std::deque<OpenedUrl> r;
    return r;
}

std::vector<pid_t>& children() {
    static std::vector<pid_t> c;
    return c;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void remember(std::string_view url, bool launched) {
    auto& r = record();
    // Dropping the oldest entry first keeps the record at kRecordLimit entries or fewer.
    if (r.size() >= UrlOpener::kRecordLimit) r.pop_front();
    r.push_back({std::string(url), launched});
}

bool shouldLaunch() {
    switch (AppServices::settings().urlOpenMode) {
        case UrlOpenMode::Launch:
            return true;
        case UrlOpenMode::Record:
            return false;
        case UrlOpenMode::Auto:
            break;
    }
#ifdef __EMSCRIPTEN__
    return true;  // a browser always has somewhere to open a page
#endif
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no session.
    return (x && *x) || (w && *w);
}

#ifdef __EMSCRIPTEN__
// In a browser the page opens the URL in a new tab, without a handle back to the game's page. Only
// schemes a store link or web page uses are passed on: the page must never run a "javascript:" URL.
EM_JS(int, openInBrowser, (const char* url), {
    var u = UTF8ToString(url);
    if (!/^(https?|market|mailto):/i.test(u)) return 1;
    window.open(u, "_blank", "noopener");
    return 0;
});
// The script returns 1 for a scheme it does not pass on, which is reported as EPERM so that open()
// handles it like a failed start.
int spawnOpener(const std::string&, const std::string& url) { return openInBrowser(url.c_str()) ? EPERM : 0; }
#else
// Starts `program url` with stdin from /dev/null; returns 0 or an errno value.
int spawnOpener(const std::string& program, const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawnp takes pointers to non-const char, so the strings are copied into writable
    // buffers with their own terminators. The URL is passed as one argument with no shell between,
    // so characters such as & or ; have no special meaning.
    std::vector<char> prog(program.begin(), program.end());
    prog.push_back('\0');
    std::vector<char> arg(url.begin(), url.end());
    arg.push_back('\0');
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, prog.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The pid is kept because an exited child stays a zombie until waitpid() collects it.
    if (rc == 0) children().push_back(pid);
    return rc;
}
#endif
}  // namespace

bool UrlOpener::isValidUrl(std::string_view url) {
    const auto colon = url.find(':');
    // Needs at least one character on both sides of the first colon, so ":x" and "mailto:" both
    // fail.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!isAlpha(url[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // Control characters are refused in the whole URL. The unsigned type matters: where char is
    // signed, UTF-8 bytes from 0x80 up would be negative and fail the test.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// True means launched, or deliberately just recorded. A refused URL is not recorded, while a
// failed start is recorded as not launched and gives false.
bool UrlOpener::open(std::string_view url) {
    reapFinished();
    if (!isValidUrl(url)) {
        Log::error("Refused to open \"" + std::string(url) + "\": not a URL with a scheme");
        return false;
    }
    if (!shouldLaunch()) {
        Log::info("Open URL (not launched): " + std::string(url));
        remember(url, false);
        return true;
    }
    const auto& program = AppServices::settings().opener;
    const int rc = spawnOpener(program, std::string(url));
    if (rc != 0) {
        Log::error("Cannot start the URL opener \"" + program + "\": " + std::strerror(rc));
        remember(url, false);
        return false;
    }
    Log::info("Open URL: " + std::string(url));
    remember(url, true);
    return true;
}

std::string UrlOpener::fileUrl(const std::filesystem::path& file) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(file, ec);
    // If no absolute path can be formed, the path is used as given.
    if (ec) abs = file;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Works byte by byte, so a space becomes %20 and the two UTF-8 bytes C3 A9 become %C3%A9. A
    // literal % is escaped too, as %25. The unsigned type keeps c >> 4 within the 16 entries of
    // kHex.
    for (unsigned char c : abs.lexically_normal().string()) {
        if (isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c)) || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~' || c == ':') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

const std::deque<OpenedUrl>& UrlOpener::opened() { return record(); }
void UrlOpener::clearRecord() { record().clear(); }

void UrlOpener::reapFinished() {
    auto& c = children();
    std::erase_if(c, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // WNOHANG gives 0 for a child that is still running, which stays listed. ECHILD means
        // there is no such child left to collect, so its pid is dropped as well.
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

void UrlOpener::waitForLaunched() {
    for (pid_t pid : children()) {
        int status = 0;
        // A signal can interrupt the wait, so EINTR retries; another error moves on to the next
        // child. This blocks for as long as an opener process keeps running.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    children().clear();
}

}  // namespace th
