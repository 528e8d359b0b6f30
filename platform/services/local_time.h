#pragma once
#include <chrono>
#include <ctime>
#include <string>

namespace th {

// "dd-MM-yyyy_HH:mm:ss" in local time, 24-hour clock, e.g. "05-03-2021_14:07:09".
std::string formatLocalTimestamp(std::chrono::system_clock::time_point when);
// The same format for already broken-down local time.
std::string formatTimestamp(const std::tm& local);

}  // namespace th
