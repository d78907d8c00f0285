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
    security::setCodeSigningRequirement(
        *connection,
        security::QVSAXPCTrustedExecutables::installerApp(security::QVSAXPCTrustedExecutables::BuildType::production));
    connection->setExportedInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
    connection->setExportedObject(std::make_shared<Executor>());
    connection->resume();
    return true;
}

} // namespace qvdaemon
