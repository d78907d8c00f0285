#pragma once

#include <optional>
#include <string_view>

namespace platform::log {

/// The levels of the system log, least to most severe. `notice` is the platform's "default" level.
enum class Level { debug, info, notice, error, fault };

const char* levelName(Level level);

/// The level of a name `levelName` gives ("debug", "info", "default", "error", "fault"), any case.
std::optional<Level> levelNamed(std::string_view name);

/// The syslog priority a journal line of this level carries.
int journalPriority(Level level);

} // namespace platform::log
