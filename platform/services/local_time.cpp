/*
 * Formats times with snprintf, going from a clock value through local calendar fields to text.
 */
#include "platform/services/local_time.h"

#include <cstdio>

namespace th {

std::string formatTimestamp(const std::tm& t) {
    char buf[40];
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 121 print as 03 and 2021.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d_%02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string formatLocalTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&secs, &local);
    return formatTimestamp(local);
}

}  // namespace th
