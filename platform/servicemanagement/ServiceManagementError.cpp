/*
 * Builds the platform error of a blessing failure from its SMErrorCode number under the
 * kSMErrorDomainLaunchd domain.
 */
#include "platform/servicemanagement/ServiceManagementError.h"

namespace platform::servicemanagement {

platform::Error serviceManagementError(SMErrorCode code, const std::string& message)
{
    return platform::Error(kSMErrorDomainLaunchd, static_cast<long>(code), message);
}

} // namespace platform::servicemanagement
