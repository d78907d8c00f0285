#pragma once

#include "app/services/models/PageModel.h"

namespace app {

/// The authorization-error page's model: runs the installation again, for all users (asking for
/// the administrator right once more) or for the current user only.
class AuthorizationErrorModel final : public PageModel {
    Q_OBJECT
public:
    using PageModel::PageModel;

    Q_INVOKABLE void retryForAllUsers();
    Q_INVOKABLE void retryForCurrentUser();
    /// Writes the domain, then the state `installation`, which shows the installing page again.
    void retry(JobDomain domain);
};

} // namespace app
