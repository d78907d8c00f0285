#pragma once

#include "platform/authorization/AuthorizationTypes.h"
#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

/// The job-blessing call the job manager makes, so that tests can stand in for it.
class ServiceManagementProtocol {
public:
    virtual ~ServiceManagementProtocol() = default;

    /// Blesses the job into the domain with the authorization; false with the platform's error in
    /// `*error`, when it gave one.
    virtual bool jobBless(std::string_view domain, const std::string& label,
                          platform::authorization::AuthorizationRef authorization, std::optional<platform::Error>* error) = 0;
};

} // namespace app
