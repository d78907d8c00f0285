#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace app {

enum class JobManagerErrorCase { authorizationServiceError, serviceManagementError };
const char* caseName(JobManagerErrorCase errorCase);

/// Why blessing the daemon failed: the authorization status, or the blessing's platform error if it gave one.
class JobManagerError : public std::exception {
public:
    using Case = JobManagerErrorCase;

    static JobManagerError authorizationServiceError(std::int32_t status);
    static JobManagerError serviceManagementError(std::optional<platform::Error> error);

    Case errorCase() const { return case_; }
    /// The Authorization Services status of an `authorizationServiceError`.
    std::int32_t status() const { return status_; }
    /// The platform error of a `serviceManagementError`, when the blessing gave one.
    const std::optional<platform::Error>& error() const { return error_; }

    const char* what() const noexcept override { return description_.c_str(); }
    std::string description() const { return description_; }

    friend bool operator==(const JobManagerError& a, const JobManagerError& b);

private:
    JobManagerError(Case errorCase, std::int32_t status, std::optional<platform::Error> error);

    Case case_;
    std::int32_t status_ = 0;
    std::optional<platform::Error> error_;
    std::string description_;
};

} // namespace app
