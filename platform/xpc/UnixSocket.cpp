/*
 * Opens, connects and listens on filesystem stream sockets, and writes whole buffers to them. Both
 * socket functions build their address with addressOf and their descriptor with newSocket, so the
 * path length rule and descriptor flags are the same on both sides. listenOnUnixSocket also calls
 * connectUnixSocket to learn whether a socket file left at its path still has a listener.
 */
#include "platform/xpc/UnixSocket.h"

#include "platform/foundation/Error.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::xpc {

namespace {

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating NUL, so a path of exactly sizeof sun_path bytes
    // is refused.
    if (path.size() >= sizeof address.sun_path)
        throw platform::Error::posix(ENAMETOOLONG);
    // Copies size + 1 bytes so the NUL from c_str() lands in the address; the rest of sun_path
    // stays zeroed by the value initialisation.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

posix::UniqueFd newSocket()
{
    // SOCK_CLOEXEC keeps the descriptor out of any program this process later executes.
    posix::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        throw platform::Error::posix(errno);
    return socket;
}

} // namespace

posix::UniqueFd connectUnixSocket(const std::string& path)
{
    const sockaddr_un address = addressOf(path);
    posix::UniqueFd socket = newSocket();
    int result;
    // A signal during connect makes it fail with EINTR; the attempt is simply repeated on the same
    // socket.
    do {
        result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throw platform::Error::posix(errno);
    return socket;
}

posix::UniqueFd listenOnUnixSocket(const std::string& path)
{
    const sockaddr_un address = addressOf(path);
    posix::UniqueFd socket = newSocket();
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Only an address already in use is worth a second look; any other bind failure is final.
        if (errno != EADDRINUSE)
            throw platform::Error::posix(errno);
        try {
            // A successful connection proves a live listener, so the path is left alone and
            // EADDRINUSE is raised. The probing socket closes with its temporary. That error is
            // caught below too and rethrown, since its code is not ECONNREFUSED.
            connectUnixSocket(path);
            throw platform::Error::posix(EADDRINUSE);
        } catch (const platform::Error& error) {
            // ECONNREFUSED means the socket file exists but nothing listens on it: only then is
            // the file unlinked and bind tried once more. Other failures, such as a missing file,
            // propagate.
            if (error.code() != ECONNREFUSED)
                throw;
        }
        ::unlink(path.c_str());
        if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw platform::Error::posix(errno);
    }
    if (::listen(socket.get(), SOMAXCONN) != 0)
        throw platform::Error::posix(errno);
    return socket;
}

bool writeAll(int socket, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        // MSG_NOSIGNAL makes a closed peer show up as a failed send, answered with false, instead
        // of a SIGPIPE.
        const ssize_t written = ::send(socket, bytes, count, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A partial send advances the buffer; 10000 bytes sent as 8192 then 1808 take two rounds.
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform::xpc
