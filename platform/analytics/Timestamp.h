#pragma once

#include <chrono>
#include <string>

namespace platform::analytics {

/// ISO-8601 in UTC with milliseconds: "2026-12-14T09:05:03.042Z".
std::string iso8601(std::chrono::system_clock::time_point time);

} // namespace platform::analytics
