#pragma once

#include <string>

namespace app {

/// Installs the privileged daemon into the system's service domain, asking for the administrator
/// right first when it does not hold it yet.
class JobManagerProtocol {
public:
    virtual ~JobManagerProtocol() = default;

    /// Blesses the job with this label; blocks the calling thread while the password prompt is shown
    /// and the blessing runs. Throws `JobManagerError`.
    virtual void blessJob(const std::string& label) = 0;
};

} // namespace app
