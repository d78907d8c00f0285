#include "platform/xpc/SocketActivation.h"

#include <systemd/sd-daemon.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <mutex>
#include <vector>

namespace platform::xpc {

namespace {

std::mutex mutex;
std::vector<int> inherited;
bool taken = false;

} // namespace

UniqueFd takeActivatedSocket(const std::filesystem::path& path)
{
    std::lock_guard lock(mutex);
    if (!taken) {
        taken = true;
        // Checks LISTEN_PID and clears the variables so that children do not take them too.
        const int count = ::sd_listen_fds(1);
        for (int i = 0; i < count; ++i) {
            const int fd = SD_LISTEN_FDS_START + i;
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            inherited.push_back(fd);
        }
    }
    for (auto it = inherited.begin(); it != inherited.end(); ++it) {
        if (::sd_is_socket_unix(*it, SOCK_STREAM, 1, path.c_str(), 0) > 0) {
            UniqueFd socket(*it);
            inherited.erase(it);
            // Listening again stamps this process's credentials on the socket, so that clients see the
            // service itself as their peer rather than the manager that made the socket.
            ::listen(socket.get(), SOMAXCONN);
            return socket;
        }
    }
    return UniqueFd();
}

} // namespace platform::xpc
