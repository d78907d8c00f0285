/*
 * Returns a new logger on every call, under the platform subsystem with the category
 * "authorization".
 */
#include "platform/authorization/AuthorizationLog.h"

#include "platform/log/Logging.h"

namespace platform::authorization {

platform::log::Logger authorizationLog()
{
    return platform::log::Logger(platform::log::Logging::platformSubsystem(), "authorization");
}

} // namespace platform::authorization
