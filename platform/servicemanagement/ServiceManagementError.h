#pragma once

#include "platform/foundation/Error.h"

#include <string>

namespace platform::servicemanagement {

/// The failures of job blessing; the code of its platform errors.
enum class SMErrorCode : long {
    internalFailure = 2,
    invalidSignature = 3,
    authorizationFailure = 4,
    toolNotValid = 5,
    jobNotFound = 6,
    serviceUnavailable = 7,
    jobPlistNotFound = 8,
    invalidPlist = 10,
};

/// The domain of blessing's errors.
inline constexpr const char* kSMErrorDomainLaunchd = "CFErrorDomainLaunchd";

/// A platform error of job blessing, thrown by its parts and handed back by `SMJobBless`.
platform::Error serviceManagementError(SMErrorCode code, const std::string& message);

} // namespace platform::servicemanagement
