#include "platform/xpc/PinnedProcess.h"

#include "platform/foundation/Error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <string>

namespace platform::xpc {

namespace {

int openPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool exited(int pidfd)
{
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) != 0;
}

} // namespace

PinnedProcess PinnedProcess::ofSocketPeer(int socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        throw platform::Error::posix(errno);
    if (credentials.pid <= 0)
        throw platform::Error::posix(ESRCH);

    PinnedProcess process;
    process.pidfd_.reset(openPidfd(credentials.pid));
    if (!process.pidfd_.valid())
        throw platform::Error::posix(errno);
    const std::string folder = "/proc/" + std::to_string(credentials.pid);
    process.procFolder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!process.procFolder_.valid())
        throw platform::Error::posix(errno);
    process.executable_.reset(::openat(process.procFolder_.get(), "exe", O_RDONLY | O_CLOEXEC));
    if (!process.executable_.valid())
        throw platform::Error::posix(errno);
    if (::fstat(process.executable_.get(), &process.executableStat_) != 0)
        throw platform::Error::posix(errno);
    // A peer that exited before it was pinned is refused here. A pid reused in between cannot be told
    // apart on this kernel; the notes on trust say so.
    if (exited(process.pidfd_.get()))
        throw platform::Error::posix(ESRCH);
    return process;
}

bool PinnedProcess::runsPinnedExecutable() const
{
    // Once the process has exited, or been reaped and its pid reused, its pinned /proc folder has no
    // executable to follow any more, so the one lookup answers both questions.
    struct stat current {};
    if (::fstatat(procFolder_.get(), "exe", &current, 0) != 0)
        return false;
    return current.st_dev == executableStat_.st_dev && current.st_ino == executableStat_.st_ino;
}

} // namespace platform::xpc
