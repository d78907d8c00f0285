/*
 * Makes a new logger on each call, under the platform subsystem with the category
 * "servicemanagement".
 */
#include "platform/servicemanagement/ServiceManagementLog.h"

#include "platform/log/Logging.h"

namespace platform::servicemanagement {

platform::log::Logger serviceManagementLog()
{
    return platform::log::Logger(platform::log::Logging::platformSubsystem(), "servicemanagement");
}

} // namespace platform::servicemanagement
