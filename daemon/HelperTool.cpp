#include "daemon/HelperTool.h"

#include "daemon/DaemonLogger.h"
#include "daemon/HelperToolListenerDelegate.h"
#include "daemon/TerminationSignals.h"

#include "security/QVSAXPCListener.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include <memory>

#include <sys/resource.h>

namespace qvdaemon {

platform::cli::CommandConfiguration HelperTool::configuration()
{
    platform::cli::CommandConfiguration configuration;
    configuration.commandName = "qvinstallerd";
    configuration.abstract = "Accessory daemon for the Quorvel Tessary Installer.";
    configuration.usage = "";
    configuration.discussion = "This tool has no public interfaces and should not be called directly.";
    configuration.version = "1.0";
    configuration.shouldDisplay = false;
    return configuration;
}

namespace {

/// Every connection costs descriptors: take all the service manager allows, as its unit's
/// LimitNOFILE sets.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

void HelperTool::run()
{
    daemonLogger().info("Helper tool called.");
    raiseDescriptorLimit();

    // The listener holds its delegate weakly: both live as long as this run.
    const auto delegate = std::make_shared<ListenerDelegate>();
    security::QVSAXPCListener listener(
        machServiceName,
        security::QVSAXPCTrustedExecutables::installerApp(security::QVSAXPCTrustedExecutables::BuildType::production));
    listener.setDelegate(delegate);
    listener.resume();

    // Connections are served on their own queues; the main thread only waits, until a signal ends the
    // process.
    TerminationSignals::awaitAndEnd();
}

} // namespace qvdaemon
