#include "platform/xpc/PinnedProcess.h"

#include "platform/foundation/Error.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace platform::xpc {

namespace {

// From Linux 6.5; the headers this builds with may predate it.
constexpr int socketOptionPeerPidfd = 77;

int openPidfd(int socket, pid_t pid)
{
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (::getsockopt(socket, SOL_SOCKET, socketOptionPeerPidfd, &pidfd, &length) == 0 && pidfd >= 0) {
        ::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
        return pidfd;
    }
    // An older kernel: the pid could in principle be reused before it is opened; the notes on trust say so.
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
    process.pid_ = credentials.pid;
    process.uid_ = credentials.uid;
    process.pidfd_.reset(openPidfd(socket, credentials.pid));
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
    char path[PATH_MAX];
    const ssize_t size = ::readlinkat(process.procFolder_.get(), "exe", path, sizeof path);
    if (size > 0)
        process.executablePath_.assign(path, static_cast<std::size_t>(size));
    // The pidfd names the process that connected; while it has not exited, the folder opened by its
    // pid is that same process's.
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

bool PinnedProcess::lives() const
{
    return !exited(pidfd_.get());
}

} // namespace platform::xpc
