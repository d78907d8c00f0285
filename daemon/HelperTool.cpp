#include "daemon/HelperTool.h"

#include "daemon/DaemonLogger.h"
#include "daemon/HelperToolListenerDelegate.h"
#include "daemon/TerminationSignals.h"

#include "security/QVSAXPCListener.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include "qv/BuildSettings.h"

#include <grp.h>
#include <sys/resource.h>

#include <memory>
#include <string>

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

/// The group the installed application's gate runs set-group-ID to. Without it on the machine no process but
/// root's can show it, so only root's are served.
gid_t applicationGroup()
{
    if (const group* entry = ::getgrnam(qv::build::appGroup))
        return entry->gr_gid;
    daemonLogger().error("There is no group %{public}s: only root's processes are served.", {std::string(qv::build::appGroup)});
    return static_cast<gid_t>(-1);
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
    listener.setConnectionGroupRequirement(applicationGroup());
    listener.setDelegate(delegate);
    listener.resume();

    // Connections are served on their own queues; the main thread only waits, until a signal ends the
    // process.
    TerminationSignals::awaitAndEnd();
}

} // namespace qvdaemon
