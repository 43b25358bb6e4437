#pragma once
#include <chrono>
#include <string>

namespace kelvora::health {

// A moment in the local time zone, broken into its parts.
struct LocalParts {
    int year, month, day, hour, minute, second;
    int offsetMinutes;  // ahead of UTC
};
LocalParts ToLocal(std::chrono::system_clock::time_point t);

// "2026-12-14 09:05:07", and with `withOffset` " +0100" after it.
std::string LocalTimeText(std::chrono::system_clock::time_point t, bool withOffset = false);

}  // namespace kelvora::health
