/*
 * Fills the shared container for the daemon: the core's services first, then the version provider,
 * then a factory making a new extension manager per resolution.
 */
#include "daemon/DaemonRegistrations.h"

#include "daemon/interface/VersionRegistration.h"

#include "core/CoreRegistrations.h"
#include "core/CoreServiceKeys.h"
#include "core/QVBrowserExtensionManager.h"

#include "platform/di/Container.h"

namespace qvdaemon {

void registerDaemonServices()
{
    core::registerCoreServices();
    registerVersionProvider();
    platform::di::Container::shared().registerFactory(
        core::keys::browserExtensionManager, [] { return std::make_shared<core::QVBrowserExtensionManager>(); });
}

} // namespace qvdaemon
