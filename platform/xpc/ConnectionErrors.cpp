/*
 * Builds the errors that connections report, each tagged with the platform's error domain and one
 * of its codes. The message names the service and, where one is given, the reason. Callers pass a
 * reason without a final period, because one is appended here.
 */
#include "platform/xpc/ConnectionErrors.h"

namespace platform::xpc {

platform::Error connectionInterrupted(const std::string& serviceName)
{
    return platform::Error(connectionErrorDomain, connectionInterruptedCode,
                           "The connection to service named " + serviceName + " was interrupted.");
}

platform::Error connectionInvalid(const std::string& serviceName, const std::string& reason)
{
    // For example, service "S" invalidated by its owner reads "The connection to service named S
    // was invalidated: it was invalidated by its owner."
    return platform::Error(connectionErrorDomain, connectionInvalidCode,
                           "The connection to service named " + serviceName + " was invalidated: " + reason + ".");
}

platform::Error connectionReplyInvalid(const std::string& serviceName, const std::string& reason)
{
    return platform::Error(connectionErrorDomain, connectionReplyInvalidCode,
                           "The reply from service named " + serviceName + " was invalid: " + reason + ".");
}

platform::Error codeSigningRequirementFailure(const std::string& reason)
{
    return platform::Error(connectionErrorDomain, connectionCodeSigningRequirementFailureCode,
                           "The code signature requirement failed: " + reason + ".");
}

} // namespace platform::xpc
