#pragma once

#include "platform/posix/UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::xpc {

/// The program through which this process makes its privileged connections, when it names one. A
/// service may serve only processes that hold what a plain start of this program cannot show (a group
/// the kernel grants at the exec of an installed program); such a program, small and taking no code of
/// its user's, then holds it in this process's place: it is started for each connection with the far
/// end of a socket pair on its descriptor 3 and the service's name as its one argument, connects and
/// checks the service, and carries the connection's frames (see FrameRelay).
class ConnectionGate {
public:
    /// Every later privileged connection of this process goes through `program`. Call it at start,
    /// before any connection is made.
    static void use(std::filesystem::path program);

    /// The program named, if any.
    static const std::optional<std::filesystem::path>& program();

    /// Starts `program` for `serviceName`, with an environment of its own (the platform root and a test
    /// build's sanitizer settings, nothing else of this process's), and answers this process's end of
    /// its link: the service's welcome, replies and refusal arrive there as from the service itself.
    /// Throws the connection-invalid error when it cannot be started.
    static posix::UniqueFd open(const std::filesystem::path& program, const std::string& serviceName);
};

} // namespace platform::xpc
