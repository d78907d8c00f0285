/*
 * Gives the analytics code its own logger category under the platform's subsystem.
 */
#include "platform/analytics/AnalyticsLog.h"

#include "platform/log/Logging.h"

namespace platform::analytics {

platform::log::Logger analyticsLog()
{
    return platform::log::Logger(platform::log::Logging::platformSubsystem(), "analytics");
}

} // namespace platform::analytics
