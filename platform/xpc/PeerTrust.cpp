/*
 * Checks that the service at the other end of a new connection may be trusted before anything is
 * sent. For the system domain, the socket's folder and socket must be root's, the peer must run as
 * root, and its blessed helper or own executable must satisfy any requirement. For other domains,
 * the peer's pinned process must satisfy the requirement when one is given. Lower errors are
 * rewrapped: failures to reach the service become connection-invalid errors, and failures of trust
 * become code-signing failures.
 */
#include "platform/xpc/PeerTrust.h"

#include "platform/codesign/RequirementCheck.h"
#include "platform/filesystem/TrustedFolderWalker.h"
#include "platform/foundation/PlatformRoot.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/ConnectionGate.h"
#include "platform/xpc/UnixSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform::xpc {

namespace {

std::string describe(const platform::Error& error)
{
    return error.description();
}

/// The socket's folder, open on the very folder that was proved, so that it cannot be swapped in
/// between.
std::shared_ptr<const platform::filesystem::VerifiedFolder> socketFolder(const std::filesystem::path& socket,
                                                                        const std::string& serviceName)
{
    using platform::filesystem::FolderRefusal;
    try {
        return platform::filesystem::TrustedFolderWalker(platform::filesystem::serviceSocketFolderTrust)
            .reach(socket.parent_path());
    } catch (const FolderRefusal& refusal) {
        // Only a folder that cannot be reached counts as an unreachable service; any other refusal
        // means the service cannot be trusted.
        if (refusal.reason() == FolderRefusal::Reason::unreachable)
            throw connectionInvalid(serviceName, describe(refusal));
        throw codeSigningRequirementFailure("the folder of " + socket.string()
                                            + " is not owned by root or may be written by others");
    }
}

void requireRootsSocket(int folder, const std::filesystem::path& socket)
{
    struct stat socketStat {};
    // With AT_SYMLINK_NOFOLLOW, a symlink in the socket's place is itself checked and refused as
    // not a socket. A name that does not exist passes here, and the connect then fails.
    if (::fstatat(folder, socket.filename().c_str(), &socketStat, AT_SYMLINK_NOFOLLOW) == 0
        && (!S_ISSOCK(socketStat.st_mode) || socketStat.st_uid != 0))
        throw codeSigningRequirementFailure(socket.string() + " is not a socket of root's");
}

void requirePrivilegedPeer(int socket, const std::string& serviceName, const std::optional<std::string>& requirement)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        throw connectionInvalid(serviceName, describe(platform::Error::posix(errno)));
    if (credentials.uid != 0)
        throw codeSigningRequirementFailure("the service does not run as root");
    if (!requirement)
        return;
    try {
        platform::codesign::checkRequirement(blessedHelperPath(serviceName), *requirement);
    } catch (const platform::Error& blessedFailure) {
        // A service started by hand rather than from its blessed copy: its own executable may do.
        try {
            PinnedProcess peer = PinnedProcess::ofSocketPeer(socket);
            requireProcessSatisfies(peer, *requirement);
        } catch (const platform::Error&) {
            // When the fallback fails too, the blessed copy's error is the one reported.
            throw codeSigningRequirementFailure(describe(blessedFailure));
        }
    }
}

} // namespace

void requireExecutableSatisfies(int executable, std::string_view requirement)
{
    try {
        platform::codesign::checkRequirement(executable, requirement);
    } catch (const platform::Error& error) {
        // An error of any domain becomes the code-signing failure, keeping its description.
        throw codeSigningRequirementFailure(describe(error));
    }
}

void requireProcessSatisfies(const PinnedProcess& process, std::string_view requirement)
{
    // The executable is checked before the process, so a process that execs another image during
    // the check is still refused.
    requireExecutableSatisfies(process.executable(), requirement);
    if (!process.runsPinnedExecutable())
        throw codeSigningRequirementFailure("the process no longer runs the executable it was verified by");
}

std::filesystem::path blessedHelperPath(std::string_view serviceName)
{
    return platform::underPlatformRoot("/Library/PrivilegedHelperTools") / std::string(serviceName);
}

posix::UniqueFd connectToService(const std::string& serviceName, ConnectionOptions options,
                          const std::optional<std::string>& requirement)
{
    std::filesystem::path path;
    try {
        // An unknown name or domain is an unreachable service, not a trust failure.
        path = socketPath(serviceName, domainForOptions(options));
    } catch (const platform::Error& error) {
        throw connectionInvalid(serviceName, describe(error));
    }

    if (domainForOptions(options) == ServiceDomain::system) {
        // When a gate is named, it opens the socket, and none of the checks below run here.
        if (const auto& gate = ConnectionGate::program())
            return ConnectionGate::open(*gate, serviceName);
        const auto folder = socketFolder(path, serviceName);
        requireRootsSocket(folder->fd(), path);
        posix::UniqueFd socket;
        try {
            // The name is looked up inside the held folder through /proc/self/fd, not by the path.
            socket = connectUnixSocket("/proc/self/fd/" + std::to_string(folder->fd()) + "/" + path.filename().string());
        } catch (const platform::Error& error) {
            throw connectionInvalid(serviceName, describe(error));
        }
        // The peer's credentials come from the connected socket, so this check follows the
        // connect.
        requirePrivilegedPeer(socket.get(), serviceName, requirement);
        return socket;
    }

    posix::UniqueFd socket;
    try {
        socket = connectUnixSocket(path.string());
    } catch (const platform::Error& error) {
        throw connectionInvalid(serviceName, describe(error));
    }
    if (requirement) {
        PinnedProcess peer = [&] {
            try {
                return PinnedProcess::ofSocketPeer(socket.get());
            } catch (const platform::Error& error) {
                // A peer that cannot be pinned, such as one already gone, fails as untrusted.
                throw codeSigningRequirementFailure("the service's process cannot be examined: " + describe(error));
            }
        }();
        requireProcessSatisfies(peer, *requirement);
    }
    return socket;
}

} // namespace platform::xpc
