// Times as the program writes them for people: in UTC, which needs no time zone data on any
// platform.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// "2026-12-16 05:10:00.123" with the date, else "05:10:00.123".
std::string UtcStamp(std::chrono::system_clock::time_point at, bool bWithDate);

// "2026-12-16-051000": a moment in a file's name, whose names then sort by time.
std::string UtcFileStamp(std::chrono::system_clock::time_point at);

}  // namespace platform
