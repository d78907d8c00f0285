/*
 * Passes the blessing straight to SMJobBless. Both the boolean result and any error written into
 * `*error` are the platform's own.
 */
#include "app/services/ServiceManagement.h"

#include "platform/servicemanagement/JobBless.h"

namespace app {

bool ServiceManagement::jobBless(std::string_view domain, const std::string& label,
                                 platform::authorization::AuthorizationRef authorization, std::optional<platform::Error>* error)
{
    return platform::servicemanagement::SMJobBless(domain, label, authorization, error);
}

} // namespace app
