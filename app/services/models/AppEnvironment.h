#pragma once

#include "app/services/JobDomain.h"
#include "app/services/models/InstallationState.h"

#include "core/QVInstallationOptions.h"

namespace app {

/// What the pages share: where the next installation goes, what it installs, which page is shown.
struct AppEnvironment {
    JobDomain installationDomain = JobDomain::systemDomain;
    core::QVInstallationOptions installationOptions;
    InstallationState installationState = InstallationState::configuration;

    friend bool operator==(const AppEnvironment&, const AppEnvironment&) = default;
};

} // namespace app
