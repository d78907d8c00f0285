#pragma once

#include "platform/xpc/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace platform::xpc {

/// The process at the other end of a connected Unix socket, held from the moment it is taken so
/// that a later exit, pid reuse or exec of another image can be noticed.
class PinnedProcess {
public:
    /// Reads SO_PEERCRED and at once opens a pidfd, the process's /proc folder and its executable.
    /// Throws platform::Error when any of them fails (a peer that already went away, or one whose
    /// executable this process may not open).
    static PinnedProcess ofSocketPeer(int socket);

    /// The executable the process ran when it was pinned, open for reading.
    int executable() const { return executable_.get(); }

    /// True while the process lives and still runs the pinned executable file.
    bool runsPinnedExecutable() const;

private:
    PinnedProcess() = default;

    UniqueFd pidfd_;
    UniqueFd procFolder_;
    UniqueFd executable_;
    struct stat executableStat_ {};
};

} // namespace platform::xpc
