#pragma once

#include "security/QVSAXPCTrustedExecutables.h"

#include "platform/xpc/Listener.h"

#include <string>

namespace security {

/// A listener whose every connecting process must satisfy a code-signing requirement.
class QVSAXPCListener : public platform::xpc::Listener {
public:
    explicit QVSAXPCListener(std::string machServiceName) : platform::xpc::Listener(std::move(machServiceName)) {}

    /// A listener for the service that demands `trustedExecutables`, not resumed and without a delegate.
    QVSAXPCListener(std::string machServiceName, const QVSAXPCTrustedExecutables& trustedExecutables)
        : QVSAXPCListener(std::move(machServiceName))
    {
        setConnectionCodeSigningRequirement(trustedExecutables.codeRequirementString());
    }
};

} // namespace security
