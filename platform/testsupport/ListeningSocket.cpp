/*
 * Polls the kernel's table of Unix sockets, without connecting, until the socket at a path accepts
 * connections, and starts a service and then waits for its socket in that way. The path is
 * compared with the last field of each row in the table, so it must be spelled the way the service
 * binds it.
 */
#include "platform/testsupport/ListeningSocket.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace platform::testing {

namespace {

/// The kernel's table of Unix sockets says which one accepts connections (`__SO_ACCEPTCON`).
bool listensNow(const std::filesystem::path& path)
{
    constexpr unsigned long acceptsConnections = 0x10000;
    std::ifstream table("/proc/net/unix");
    std::string line;
    // The first line holds column headings, not a socket.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, name;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> name;
        // The flags column is hexadecimal, and a socket that is only bound already has a row
        // without that bit, so a matching name alone is not enough.
        if (name == path.string() && (std::stoul(flags, nullptr, 16) & acceptsConnections) != 0)
            return true;
    }
    return false;
}

} // namespace

bool waitUntilListening(const std::filesystem::path& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!listensNow(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Polling every 5 ms gives at most about 6000 checks before the 30-second deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::unique_ptr<ChildProcess> startListening(const std::vector<std::string>& arguments, const std::filesystem::path& socket,
                                             const ChildProcess::Options& options)
{
    auto service = std::make_unique<ChildProcess>(arguments, options);
    if (!waitUntilListening(socket))
        throw std::runtime_error(arguments.front() + " did not listen at " + socket.string());
    return service;
}

} // namespace platform::testing
