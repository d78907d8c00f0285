/*
 * Retries the installation from the authorization-error page in the chosen domain.
 */
#include "app/services/models/AuthorizationErrorModel.h"

namespace app {

void AuthorizationErrorModel::retryForAllUsers()
{
    retry(JobDomain::systemDomain);
}

void AuthorizationErrorModel::retryForCurrentUser()
{
    retry(JobDomain::userDomain);
}

void AuthorizationErrorModel::retry(JobDomain domain)
{
    if (auto* delegate = applicationDelegate())
        delegate->setInstallationDomain(domain);
    // The delegate is looked up again, as it may be gone after the first setter notifies.
    if (auto* delegate = applicationDelegate())
        delegate->setInstallationState(InstallationState::installation);
}

} // namespace app
