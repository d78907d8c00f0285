#pragma once

#include "platform/authorization/AuthorizationTypes.h"
#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::servicemanagement {

/// The machine's service domain, where a blessed job runs as root for every user.
inline constexpr std::string_view kSMDomainSystemLaunchd = "com.apple.launchd.system";
/// The current user's service domain, which blessing does not serve.
inline constexpr std::string_view kSMDomainUserLaunchd = "com.apple.launchd.user";

/// Installs the privileged helper `label` that the main bundle carries in
/// `Contents/Library/LaunchServices/` into the system domain and starts it, once the helper satisfies
/// the requirement the bundle's `SMPrivilegedExecutables` names for it and this program satisfies the
/// helper's `SMAuthorizedClients`. The authorization must hold the administrator right. A process that
/// is not root does the installing through `pkexec` of the installed bless helper. False with the
/// platform error in `*error` (when given) on failure, in which case an older helper stays in place.
bool SMJobBless(std::string_view domain, const std::string& label, platform::authorization::AuthorizationRef authorization,
                std::optional<platform::Error>* error);

} // namespace platform::servicemanagement
