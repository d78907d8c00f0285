#include "platform/xpc/SocketActivation.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::xpc {

namespace {

/// The first descriptor the service manager passes; the others follow it.
constexpr int firstPassedDescriptor = 3;

std::mutex mutex;
std::vector<int> inherited;
bool taken = false;

std::optional<long> number(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    const std::string_view digits(text);
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return value;
}

/// The passed descriptors when LISTEN_PID names this process; the variables are cleared in any case so
/// that children do not take them too.
std::vector<int> passedDescriptors()
{
    const auto pid = number(std::getenv("LISTEN_PID"));
    const auto count = number(std::getenv("LISTEN_FDS"));
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    std::vector<int> descriptors;
    if (!pid || !count || *pid != ::getpid() || *count > 1024)
        return descriptors;
    for (int fd = firstPassedDescriptor; fd < firstPassedDescriptor + *count; ++fd) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0)
            descriptors.push_back(fd);
    }
    return descriptors;
}

int socketOption(int fd, int option)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

/// Whether `fd` is a listening Unix stream socket bound to `path`.
bool isListeningAt(int fd, const std::filesystem::path& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    if (socketOption(fd, SO_TYPE) != SOCK_STREAM || socketOption(fd, SO_ACCEPTCONN) != 1)
        return false;
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sun_family != AF_UNIX
        || length <= offsetof(sockaddr_un, sun_path) || address.sun_path[0] == '\0')
        return false;
    const std::size_t size = ::strnlen(address.sun_path, length - offsetof(sockaddr_un, sun_path));
    return std::string_view(address.sun_path, size) == path.native();
}

} // namespace

posix::UniqueFd takeActivatedSocket(const std::filesystem::path& path)
{
    std::lock_guard lock(mutex);
    if (!taken) {
        taken = true;
        inherited = passedDescriptors();
    }
    for (auto it = inherited.begin(); it != inherited.end(); ++it) {
        if (isListeningAt(*it, path)) {
            posix::UniqueFd socket(*it);
            inherited.erase(it);
            // Listening again stamps this process's credentials on the socket, so that clients see the
            // service itself as their peer rather than the manager that made the socket.
            ::listen(socket.get(), SOMAXCONN);
            return socket;
        }
    }
    return posix::UniqueFd();
}

} // namespace platform::xpc
