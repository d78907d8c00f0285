#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace platform::xpc {

/// The domain and codes of connection failures, numbered as the platform numbers its own.
inline constexpr const char* connectionErrorDomain = "NSCocoaErrorDomain";
inline constexpr long connectionInterruptedCode = 4097;
inline constexpr long connectionInvalidCode = 4099;
inline constexpr long connectionReplyInvalidCode = 4101;
inline constexpr long connectionCodeSigningRequirementFailureCode = 4102;

/// The peer went away; the next message connects again.
platform::Error connectionInterrupted(const std::string& serviceName);
/// The connection ended for good: `reason` says why.
platform::Error connectionInvalid(const std::string& serviceName, const std::string& reason);
/// A reply that did not match the method's declaration.
platform::Error connectionReplyInvalid(const std::string& serviceName, const std::string& reason);
/// The peer's code did not satisfy the requirement, or its process could not be trusted.
platform::Error codeSigningRequirementFailure(const std::string& reason);

} // namespace platform::xpc
