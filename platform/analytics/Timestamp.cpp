/*
 * Formats a time point as UTC ISO-8601 with three digits of milliseconds.
 */
#include "platform/analytics/Timestamp.h"

#include <cstdio>
#include <ctime>

namespace platform::analytics {

std::string iso8601(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch = time.time_since_epoch();
    // floor keeps milliseconds non-negative before 1970: -0.5 s gives second -1 and 500 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds);
    const std::time_t whole = seconds.count();
    std::tm parts{};
    // gmtime_r fills the caller's tm instead of shared static storage.
    gmtime_r(&whole, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(milliseconds.count()));
    return text;
}

} // namespace platform::analytics
