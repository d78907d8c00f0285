#include "platform/analytics/AnalyticsLog.h"

namespace platform::analytics {

const platform::log::Logger& analyticsLog()
{
    static const platform::log::Logger logger("com.quorvel.QVInstallerApp", "analytics");
    return logger;
}

} // namespace platform::analytics
