#pragma once
// The engine's log: every line is kept in memory (tests and the automation console read it back)
// and echoed to stderr unless echo is switched off.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace th {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void write(LogLevel level, std::string_view text);
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warn(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }

    // Every line written since start (or the last clear), oldest first.
    static const std::vector<LogLine>& lines();
    static bool contains(std::string_view text);  // a line that reads exactly text
    static void clear();
    static void setEcho(bool echo);
};

}  // namespace th
