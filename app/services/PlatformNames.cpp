#include "app/services/PlatformNames.h"

#include "platform/authorization/PolkitAuthority.h"
#include "platform/foundation/Bundle.h"
#include "platform/log/Logging.h"
#include "platform/xpc/ConnectionGate.h"
#include "qv/BuildSettings.h"

#include <filesystem>

namespace app {

void namePlatformFacilities()
{
    platform::log::Logging::setPlatformSubsystem(qv::build::logSubsystem);
    platform::authorization::PolkitAuthority::setAdministratorAction(qv::build::administratorAction);
    // The daemon serves users' processes only with the application's group, which the bundle's gate
    // program alone holds; where the bundle has none (tests), connections are made here.
    const auto gate = platform::Bundle::main().bundlePath() / "Contents/Helpers/qvdaemongate";
    if (std::filesystem::exists(gate))
        platform::xpc::ConnectionGate::use(gate);
}

} // namespace app
