/*
 * Converts a level to the name it is shown under and to its syslog priority, and parses a name
 * back. levelNamed tries each level's levelName, so the two always agree.
 */
#include "platform/log/Level.h"

#include <strings.h>
#include <syslog.h>

#include <string>

namespace platform::log {

const char* levelName(Level level)
{
    switch (level) {
    case Level::debug: return "debug";
    case Level::info: return "info";
    // notice is shown as "default", so levelNamed accepts "default" for it and rejects "notice".
    case Level::notice: return "default";
    case Level::error: return "error";
    case Level::fault: return "fault";
    }
    return "default";
}

std::optional<Level> levelNamed(std::string_view name)
{
    // strcasecmp needs a NUL-terminated string, and a string_view need not end in one.
    const std::string text(name);
    for (Level level : {Level::debug, Level::info, Level::notice, Level::error, Level::fault})
        if (::strcasecmp(text.c_str(), levelName(level)) == 0)
            return level;
    return std::nullopt;
}

int journalPriority(Level level)
{
    switch (level) {
    case Level::debug: return LOG_DEBUG;
    case Level::info: return LOG_INFO;
    case Level::notice: return LOG_NOTICE;
    case Level::error: return LOG_ERR;
    case Level::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

} // namespace platform::log
