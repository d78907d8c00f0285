/*
 * Holds a job manager error as its case, a status and an optional platform error, and derives its
 * description from them, such as authorizationServiceError(5) or serviceManagementError(nil).
 * Equality compares the case and then only the field that case uses.
 */
#include "app/services/JobManagerError.h"

namespace app {

const char* caseName(JobManagerErrorCase errorCase)
{
    switch (errorCase) {
    case JobManagerErrorCase::authorizationServiceError:
        return "authorizationServiceError";
    case JobManagerErrorCase::serviceManagementError:
        return "serviceManagementError";
    }
    return "";
}

JobManagerError::JobManagerError(Case errorCase, std::int32_t status, std::optional<platform::Error> error)
    : case_(errorCase), status_(status), error_(std::move(error))
{
    description_ = caseName(case_);
    if (case_ == Case::authorizationServiceError)
        description_ += "(" + std::to_string(status_) + ")";
    else
        description_ += "(" + (error_ ? error_->description() : std::string("nil")) + ")";
}

JobManagerError JobManagerError::authorizationServiceError(std::int32_t status)
{
    return {Case::authorizationServiceError, status, std::nullopt};
}

JobManagerError JobManagerError::serviceManagementError(std::optional<platform::Error> error)
{
    // The status is 0 here; neither the description nor equality reads it for this case.
    return {Case::serviceManagementError, 0, std::move(error)};
}

bool operator==(const JobManagerError& a, const JobManagerError& b)
{
    if (a.case_ != b.case_)
        return false;
    if (a.case_ == JobManagerErrorCase::authorizationServiceError)
        return a.status_ == b.status_;
    // Service-management errors compare their optional platform errors, so two errors that both
    // have none are equal.
    return a.error_ == b.error_;
}

} // namespace app
