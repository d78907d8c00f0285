#pragma once

namespace platform::log {

/// The levels of the system log, least to most severe. `notice` is the platform's "default" level.
enum class Level { debug, info, notice, error, fault };

const char* levelName(Level level);

/// The syslog priority a journal line of this level carries.
int journalPriority(Level level);

} // namespace platform::log
