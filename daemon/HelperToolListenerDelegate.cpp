/*
 * Decides what each incoming connection gets. It logs the peer, requires the installer
 * application's production signature on it, exports the daemon interface backed by a fresh
 * executor, and starts it. Peers that are refused are logged with their process, user, executable
 * and reason.
 */
#include "daemon/HelperToolListenerDelegate.h"

#include "daemon/DaemonLogger.h"
#include "daemon/HelperToolExecutor.h"
#include "daemon/interface/QVInstallerDaemonInterface.h"

#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

namespace qvdaemon {

bool HelperTool::ListenerDelegate::shouldAcceptNewConnection(const std::shared_ptr<platform::xpc::Connection>& connection)
{
    daemonLogger().debug("Received new connection attempt.");
    daemonLogger().notice("Serving process %d of user %u.",
                          {connection->processIdentifier(), connection->effectiveUserIdentifier()});
    security::setCodeSigningRequirement(
        *connection,
        security::QVSAXPCTrustedExecutables::installerApp(security::QVSAXPCTrustedExecutables::BuildType::production));
    connection->setExportedInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
    // Each connection gets a new executor, so executors share no state. Only the executor's
    // descriptor lock orders requests coming from different connections.
    connection->setExportedObject(std::make_shared<Executor>());
    connection->resume();
    // This method itself refuses no connection; it returns true for every one.
    return true;
}

void HelperTool::ListenerDelegate::peerRefused(const platform::xpc::PeerDescription& peer, const platform::Error& reason)
{
    // An empty executable path is logged as "(unknown)".
    daemonLogger().error("Refused process %d of user %u running %{public}s: %{public}s",
                         {peer.pid, peer.uid, peer.executablePath.empty() ? "(unknown)" : peer.executablePath,
                          reason.message()});
}

} // namespace qvdaemon
