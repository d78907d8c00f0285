#include "app/services/PlatformNames.h"

#include "platform/authorization/PolkitAuthority.h"
#include "platform/log/Logging.h"
#include "qv/BuildSettings.h"

namespace app {

void namePlatformFacilities()
{
    platform::log::Logging::setPlatformSubsystem(qv::build::logSubsystem);
    platform::authorization::PolkitAuthority::setAdministratorAction(qv::build::administratorAction);
}

} // namespace app
