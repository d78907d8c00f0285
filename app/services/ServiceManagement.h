#pragma once

#include "app/services/ServiceManagementProtocol.h"

namespace app {

/// The platform's job blessing, called with the arguments unchanged.
class ServiceManagement final : public ServiceManagementProtocol {
public:
    bool jobBless(std::string_view domain, const std::string& label, platform::authorization::AuthorizationRef authorization,
                  std::optional<platform::Error>* error) override;
};

} // namespace app
