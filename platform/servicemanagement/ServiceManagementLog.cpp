#include "platform/servicemanagement/ServiceManagementLog.h"

namespace platform::servicemanagement {

const platform::log::Logger& serviceManagementLog()
{
    static const platform::log::Logger logger("com.quorvel.QVInstallerApp", "servicemanagement");
    return logger;
}

} // namespace platform::servicemanagement
