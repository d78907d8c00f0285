#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform::xpc {

using ConnectionOptions = std::uint64_t;
/// The service lives in the system domain: root's, under the platform root.
inline constexpr ConnectionOptions connectionPrivileged = 0x1000;

enum class ServiceDomain { user, system };

/// The domain a connection with `options` looks in.
ServiceDomain domainForOptions(ConnectionOptions options);

/// The domain a listener serves when none is given: the system domain for root, else the user's.
ServiceDomain defaultListenerDomain();

/// The socket of a service: `<root>/run/<name>.sock` in the system domain, `$XDG_RUNTIME_DIR/<name>.sock`
/// in the user's. Throws platform::Error for a name that is not one plain file name, a missing
/// XDG_RUNTIME_DIR, or a path too long for a socket address.
std::filesystem::path socketPath(std::string_view serviceName, ServiceDomain domain);

} // namespace platform::xpc
