#pragma once

#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Connection.h"

#include <memory>
#include <string>

namespace security {

/// A connection to a service whose process must satisfy a code-signing requirement. Only the
/// Mach-service form of connection is offered.
class QVSAXPCConnection : public platform::xpc::Connection {
public:
    QVSAXPCConnection(std::string machServiceName, platform::xpc::ConnectionOptions options)
        : platform::xpc::Connection(std::move(machServiceName), options)
    {
    }

    /// A connection to the service that demands `trustedExecutables`, neither resumed nor activated and
    /// without a remote interface.
    static std::shared_ptr<QVSAXPCConnection> create(std::string machServiceName, platform::xpc::ConnectionOptions options,
                                                     const QVSAXPCTrustedExecutables& trustedExecutables);
};

} // namespace security
