#include "platform/log/Level.h"

#include <syslog.h>

namespace platform::log {

const char* levelName(Level level)
{
    switch (level) {
    case Level::debug: return "debug";
    case Level::info: return "info";
    case Level::notice: return "default";
    case Level::error: return "error";
    case Level::fault: return "fault";
    }
    return "default";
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
