#include "platform/authorization/AuthorizationLog.h"

namespace platform::authorization {

const platform::log::Logger& authorizationLog()
{
    static const platform::log::Logger logger("com.quorvel.QVInstallerApp", "authorization");
    return logger;
}

} // namespace platform::authorization
