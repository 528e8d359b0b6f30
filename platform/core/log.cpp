/*
 * Appends each line to one process-wide list and, while echo is on, prints it to stderr with a tag
 * for its level. Readers get a reference to that same list, so later writes or a clear change what
 * they see.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace th {
namespace {
std::vector<LogLine>& store() {
    static std::vector<LogLine> lines;
    return lines;
}
bool echoOn = true;
// A runaway loop must not eat the memory: beyond this the oldest half is dropped.
constexpr std::size_t kMaxLines = 200000;
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& lines = store();
    // Dropping 100000 lines at once keeps the costly shift of the remaining lines rare.
    if (lines.size() >= kMaxLines) lines.erase(lines.begin(), lines.begin() + kMaxLines / 2);
    lines.push_back({level, std::string(text)});
    if (echoOn) {
        const char* tag = level == LogLevel::Error     ? "error: "
                          : level == LogLevel::Warning ? "warning: "
                                                       : "";
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}

const std::vector<LogLine>& Log::lines() { return store(); }

bool Log::contains(std::string_view text) {
    for (const auto& l : store())
        if (l.text == text) return true;
    return false;
}

void Log::clear() { store().clear(); }
void Log::setEcho(bool echo) { echoOn = echo; }

}  // namespace th
