/*
 * Registers the version provider under its key in the shared container.
 */
#include "daemon/interface/VersionRegistration.h"

#include "daemon/interface/VersionProvider.h"
#include "daemon/interface/VersionServiceKey.h"

#include "platform/di/Container.h"

namespace qvdaemon {

void registerVersionProvider()
{
    // The factory runs on each resolution, so no two callers share a provider.
    platform::di::Container::shared().registerFactory(
        keys::versionProvider, [] { return std::make_shared<VersionProvider>(); });
}

} // namespace qvdaemon
