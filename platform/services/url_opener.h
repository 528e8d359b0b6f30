#pragma once
// Opens URLs with the system opener program (settings: opener, urlOpenMode), never through a shell:
// the URL is passed as one argv element. Every accepted URL is logged and recorded.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace th {

struct OpenedUrl {
    std::string url;
    bool launched = false;  // the opener program was started; false when only recorded or it failed to start
};

class UrlOpener {
public:
    // A scheme (letter, then letters, digits, '+', '-', '.'), ':' and a non-empty rest with no
    // control characters. Spaces, quotes and shell characters are allowed: no shell sees them.
    static bool isValidUrl(std::string_view url);

    // False (and a log line) for an invalid URL or an opener that cannot be started.
    static bool open(std::string_view url);

    // "file://" + the absolute path, percent-encoded, for opening a local file the same way.
    static std::string fileUrl(const std::filesystem::path& file);

    // The most recent requests, oldest first (bounded).
    static const std::deque<OpenedUrl>& opened();
    static void clearRecord();

    // Collects finished opener processes; called on every open, callable by the app loop.
    static void reapFinished();
    // Blocks until every started opener has exited (tests).
    static void waitForLaunched();
    static constexpr std::size_t kRecordLimit = 256;
};

}  // namespace th
