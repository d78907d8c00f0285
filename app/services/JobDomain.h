#pragma once

#include <optional>
#include <string_view>

namespace app {

/// Where the application installs: for the current user in its own process, or for all users
/// through the daemon.
enum class JobDomain { userDomain, systemDomain };

const char* rawValue(JobDomain domain);

/// The domain named exactly "userDomain" or "systemDomain"; nothing for any other text.
std::optional<JobDomain> jobDomainFromRawValue(std::string_view text);

} // namespace app
