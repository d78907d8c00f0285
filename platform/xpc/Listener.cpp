#include "platform/xpc/Listener.h"

#include "platform/foundation/Error.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/SocketActivation.h"
#include "platform/xpc/UnixSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace platform::xpc {

Listener::Listener(std::string machServiceName) : Listener(std::move(machServiceName), defaultListenerDomain()) {}

Listener::Listener(std::string machServiceName, ServiceDomain domain)
    : serviceName_(std::move(machServiceName)), domain_(domain), socketPath_(xpc::socketPath(serviceName_, domain))
{
}

Listener::~Listener()
{
    invalidate();
}

void Listener::setDelegate(std::weak_ptr<ListenerDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void Listener::setConnectionCodeSigningRequirement(std::string requirement)
{
    std::lock_guard lock(mutex_);
    requirement_ = std::move(requirement);
}

void Listener::resume()
{
    if (thread_.joinable())
        return;
    socket_ = takeActivatedSocket(socketPath_);
    if (!socket_.valid()) {
        if (domain_ == ServiceDomain::system) {
            std::error_code ignored;
            std::filesystem::create_directories(socketPath_.parent_path(), ignored);
        }
        socket_ = listenOnUnixSocket(socketPath_.string());
        madeSocketFile_ = true;
        // Anyone may knock on a system service: the peer's code is what is checked.
        if (domain_ == ServiceDomain::system)
            ::chmod(socketPath_.c_str(), 0666);
    }
    stop_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stop_.valid())
        throw platform::Error::posix(errno);
    thread_ = std::thread([this] { acceptLoop(); });
}

void Listener::invalidate()
{
    if (!thread_.joinable())
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
    thread_.join();
    socket_.reset();
    if (madeSocketFile_)
        ::unlink(socketPath_.c_str());
}

void Listener::acceptLoop()
{
    for (;;) {
        pollfd entries[2] = {{stop_.get(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0)
            continue;
        if (entries[0].revents != 0)
            return;
        if (entries[1].revents != 0)
            accept();
    }
}

void Listener::accept()
{
    UniqueFd socket(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket.valid())
        return;

    std::optional<std::string> requirement;
    std::weak_ptr<ListenerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        requirement = requirement_;
        delegate = delegate_;
    }

    Connection::AcceptedPeer peer;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        peer.pid = credentials.pid;
    try {
        peer.process = PinnedProcess::ofSocketPeer(socket.get());
    } catch (const platform::Error&) {
        // Without a requirement nothing needs the process; with one, the connection refuses the peer.
    }
    peer.socket = std::move(socket);
    Connection::accepted(serviceName_, std::move(peer), std::move(requirement), std::move(delegate));
}

} // namespace platform::xpc
