/*
 * Chooses a service's domain from connection options or the process's effective user, and builds
 * the socket path for a service name in a domain. It rejects names that are not one file name and
 * paths a Unix socket address cannot hold.
 */
#include "platform/xpc/ServiceAddress.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/PlatformRoot.h"

#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::xpc {

ServiceDomain domainForOptions(ConnectionOptions options)
{
    return (options & connectionPrivileged) != 0 ? ServiceDomain::system : ServiceDomain::user;
}

ServiceDomain defaultListenerDomain()
{
    return ::geteuid() == 0 ? ServiceDomain::system : ServiceDomain::user;
}

std::filesystem::path socketPath(std::string_view serviceName, ServiceDomain domain)
{
    // The two-character view puts the NUL byte into the search set, so a name with an embedded NUL
    // is refused like one with a slash.
    if (serviceName.empty() || serviceName == "." || serviceName == ".."
        || serviceName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        throw platform::Error::posix(EINVAL);

    std::filesystem::path folder;
    if (domain == ServiceDomain::system) {
        folder = platform::underPlatformRoot("/run");
    } else {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0')
            throw platform::Error::posix(ENOENT);
        folder = runtime;
    }
    auto path = folder / (std::string(serviceName) + ".sock");
    // sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is
    // already too long.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path))
        throw platform::Error::posix(ENAMETOOLONG);
    return path;
}

} // namespace platform::xpc
