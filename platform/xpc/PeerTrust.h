#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/PinnedProcess.h"
#include "platform/xpc/ServiceAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::xpc {

/// Throws the code-signing failure error unless the open executable satisfies the requirement.
void requireExecutableSatisfies(int executable, std::string_view requirement);

/// Throws the code-signing failure error unless the pinned process still runs its executable and
/// that executable satisfies the requirement.
void requireProcessSatisfies(const PinnedProcess& process, std::string_view requirement);

/// The blessed copy of a privileged helper: `<root>/Library/PrivilegedHelperTools/<name>`.
std::filesystem::path blessedHelperPath(std::string_view serviceName);

/// Connects to a service and checks the peer before anything is sent.
/// A privileged service must sit behind a socket in a root-owned folder that no one else may write,
/// answer as root, and (with a requirement) have a blessed helper on disk, or a readable executable of
/// its own, that satisfies it. Another service's process must satisfy the requirement when one is set.
/// Where this process names a connection gate, a privileged service is reached through it instead, and
/// the gate makes those checks (see ConnectionGate).
/// Throws the connection-invalid error when the service cannot be reached, the code-signing failure
/// error when it cannot be trusted.
posix::UniqueFd connectToService(const std::string& serviceName, ConnectionOptions options,
                          const std::optional<std::string>& requirement);

} // namespace platform::xpc
