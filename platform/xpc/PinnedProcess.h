#pragma once

#include "platform/posix/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace platform::xpc {

/// The process at the other end of a connected Unix socket, held from the moment it is taken so
/// that a later exit, pid reuse or exec of another image can be noticed.
class PinnedProcess {
public:
    /// Reads SO_PEERCRED and at once takes a pidfd (SO_PEERPIDFD where the kernel has it, so the
    /// process cannot be swapped in between), the process's /proc folder and its executable.
    /// Throws platform::Error when any of them fails (a peer that already went away, or one whose
    /// executable this process may not open).
    static PinnedProcess ofSocketPeer(int socket);

    pid_t pid() const { return pid_; }
    uid_t uid() const { return uid_; }
    /// Where the executable was when the process was pinned, as the kernel names it.
    const std::string& executablePath() const { return executablePath_; }
    /// The executable the process ran when it was pinned, open for reading.
    int executable() const { return executable_.get(); }
    const struct stat& executableStat() const { return executableStat_; }
    /// The process's /proc folder.
    int procFolder() const { return procFolder_.get(); }

    /// True while the process lives and still runs the pinned executable file (so its pid still
    /// names it).
    bool runsPinnedExecutable() const;

private:
    PinnedProcess() = default;

    pid_t pid_ = -1;
    uid_t uid_ = static_cast<uid_t>(-1);
    std::string executablePath_;
    posix::UniqueFd pidfd_;
    posix::UniqueFd procFolder_;
    posix::UniqueFd executable_;
    struct stat executableStat_ {};
};

} // namespace platform::xpc
