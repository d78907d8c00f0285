/*
 * Builds a shared connection to a Mach service and applies the trusted executables' code
 * requirement to it before returning it. A caller therefore never receives a connection without
 * the requirement.
 */
#include "security/QVSAXPCConnection.h"

namespace security {

std::shared_ptr<QVSAXPCConnection> QVSAXPCConnection::create(std::string machServiceName,
                                                             platform::xpc::ConnectionOptions options,
                                                             const QVSAXPCTrustedExecutables& trustedExecutables)
{
    auto connection = std::make_shared<QVSAXPCConnection>(std::move(machServiceName), options);
    security::setCodeSigningRequirement(*connection, trustedExecutables);
    return connection;
}

} // namespace security
