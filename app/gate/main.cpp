// Carries the application's connections to the daemon. The daemon serves no process of a user other
// than root unless it shows the application's group, and this program alone is installed set-group-ID
// to it: the kernel grants the group only to a clean start of it, which links no toolkit, loads no
// plugin and takes nothing of its user's but the link it is handed on descriptor 3 and the platform
// root that says where the daemon listens. The application starts it for each connection
// (platform::xpc::ConnectionGate); it checks the daemon as the application would, then passes on only
// the calls of the daemon's interface.
#include "daemon/interface/QVInstallerDaemonInterface.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/FrameRelay.h"
#include "platform/xpc/HardenedRuntime.h"
#include "platform/xpc/PeerTrust.h"
#include "platform/xpc/UnixSocket.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int linkDescriptor = 3;
constexpr std::string_view daemonServiceName = "com.quorvel.QVInstallerApp.qvinstallerd";

/// Keeps of the caller's environment only the platform root, which says where the daemon listens; the
/// daemon's socket, its folder and its program are root's wherever that is, or the daemon is refused.
void keepOnlyThePlatformRoot()
{
    const char* root = std::getenv("QV_PLATFORM_ROOT");
    const std::optional<std::string> kept = root ? std::optional<std::string>(root) : std::nullopt;
    ::clearenv();
    if (kept)
        ::setenv("QV_PLATFORM_ROOT", kept->c_str(), 1);
}

bool isSocket(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

/// Tells the application why there is no connection, as the daemon tells a peer it refuses.
void refuse(const platform::Error& error)
{
    const auto bytes = platform::xpc::encodeFrame({platform::xpc::FrameType::refusal, {}, 0, {platform::xpc::Value(error)}});
    platform::xpc::writeAll(linkDescriptor, bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    try {
        platform::xpc::enableHardenedRuntime();
    } catch (const platform::Error&) {
        return EXIT_FAILURE;
    }
    keepOnlyThePlatformRoot();
    ::close_range(linkDescriptor + 1, ~0U, 0);
    if (!isSocket(linkDescriptor))
        return EXIT_FAILURE;
    const std::string serviceName(daemonServiceName);
    if (argc != 2 || argv[1] != daemonServiceName) {
        refuse(platform::xpc::connectionInvalid(argc == 2 ? argv[1] : "", "not a service this program connects to"));
        return EXIT_FAILURE;
    }
    platform::posix::UniqueFd daemon;
    try {
        daemon = platform::xpc::connectToService(
            serviceName, platform::xpc::connectionPrivileged,
            security::QVSAXPCTrustedExecutables::installerDaemon(security::QVSAXPCTrustedExecutables::BuildType::production)
                .codeRequirementString());
    } catch (const platform::Error& error) {
        refuse(error);
        return EXIT_FAILURE;
    }
    const auto interface = platform::xpc::Interface::withProtocol(qvdaemon::QVInstallerDaemonInterface::declaration());
    return platform::xpc::FrameRelay(linkDescriptor, daemon.get(), interface).run() ? EXIT_SUCCESS : EXIT_FAILURE;
}
