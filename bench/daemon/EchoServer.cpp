// The floor of the daemon benchmark: a process that listens on a Unix socket and echoes whatever each
// connection sends, until it is killed. Nothing but the C library.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(listening, 16) != 0)
        return 1;
    for (;;) {
        const int peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            continue;
        std::thread([peer] {
            char buffer[4096];
            for (ssize_t count; (count = ::read(peer, buffer, sizeof buffer)) > 0;)
                if (::write(peer, buffer, static_cast<std::size_t>(count)) != count)
                    break;
            ::close(peer);
        }).detach();
    }
}
