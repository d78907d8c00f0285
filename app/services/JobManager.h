#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/JobDomain.h"
#include "app/services/JobManagerError.h"
#include "app/services/JobManagerProtocol.h"
#include "app/services/SecurityProtocol.h"
#include "app/services/ServiceManagementProtocol.h"

#include "platform/di/Injected.h"

#include <mutex>
#include <optional>
#include <string>

namespace app {

/// Blesses the privileged daemon after obtaining the administrator right, which it then keeps: the user
/// is asked at most once per manager. One blessing runs at a time: a second call waits for the first
/// and then reuses the right it obtained, so the user never sees two prompts.
class JobManager final : public JobManagerProtocol {
public:
    using Error = JobManagerError;
    using JobDomain = app::JobDomain;

    void blessJob(const std::string& label) override;

private:
    /// Obtains the administrator right unless it is already held; throws `Error`.
    void ensureAuthorization();
    /// Releases the authorization of a request that did not obtain the right.
    void releaseNextAuthorization();

    std::mutex blessing_;
    platform::di::Injected<ServiceManagementProtocol> serviceManagement_{keys::serviceManagement};
    platform::di::Injected<SecurityProtocol> security_{keys::security};
    // A granted authorization is never released: it lives as long as the process.
    std::optional<platform::authorization::AuthorizationRef> authRef_;
    std::optional<platform::authorization::AuthorizationRef> nextAuthRef_;
};

} // namespace app
