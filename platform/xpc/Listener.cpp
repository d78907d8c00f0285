/*
 * Runs one thread that polls the listening socket together with an eventfd stop event, accepting
 * peers one at a time. Each accepted socket is screened by effective group and by its account's
 * place in the shared budget, then pinned to its process. It is then handed to
 * Connection::accepted with a snapshot of the requirement and delegate taken under mutex_. A
 * refused peer gets a refusal written without blocking. invalidate signals the eventfd, joins the
 * thread and removes the socket file only when this listener made it.
 */
#include "platform/xpc/Listener.h"

#include "platform/xpc/PeerAccount.h"

#include "platform/foundation/Error.h"
#include "platform/xpc/AcceptedPeer.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/PeerAdmission.h"
#include "platform/xpc/SocketActivation.h"
#include "platform/xpc/UnixSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace platform::xpc {

namespace {

/// For the record only: a peer refused before it was pinned may since have become another.
std::string executablePathOf(pid_t pid)
{
    // readlink does not add a terminating NUL, so the string is built from the returned length. A
    // failure gives an empty path, as PeerDescription expects.
    char path[PATH_MAX];
    const ssize_t size = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path, sizeof path);
    return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

Listener::Listener(std::string machServiceName) : Listener(std::move(machServiceName), defaultListenerDomain()) {}

Listener::Listener(std::string machServiceName, ServiceDomain domain)
    : serviceName_(std::move(machServiceName)), domain_(domain), socketPath_(xpc::socketPath(serviceName_, domain))
{
}

Listener::~Listener()
{
    // Stops and joins the accept thread before the members it uses are destroyed.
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

void Listener::setConnectionGroupRequirement(gid_t group)
{
    std::lock_guard lock(mutex_);
    groupRequirement_ = group;
}

void Listener::setConnectionLimits(ConnectionLimits limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

void Listener::resume()
{
    // A second resume while the thread runs does nothing.
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // The budget is built from the limits as they are now, so limits set after resume do not
        // reach it. Accepted connections share it through the shared_ptr.
        budget_ = std::make_shared<ConnectionBudget>(limits_);
    }
    // A socket passed by activation is used as it is; madeSocketFile_ stays false, so invalidate
    // does not unlink its file.
    socket_ = takeActivatedSocket(socketPath_);
    if (!socket_.valid()) {
        if (domain_ == ServiceDomain::system) {
            std::error_code ignored;
            // Errors are ignored here; if the directory is still missing, making the socket fails
            // instead.
            std::filesystem::create_directories(socketPath_.parent_path(), ignored);
        }
        socket_ = listenOnUnixSocket(socketPath_.string());
        madeSocketFile_ = true;
        // Anyone may knock on a system service: the peer's code is what is checked.
        if (domain_ == ServiceDomain::system)
            ::chmod(socketPath_.c_str(), 0666);
    }
    // invalidate writes to this eventfd, and acceptLoop and stopRequested both poll it.
    stop_.reset(::eventfd(0, EFD_CLOEXEC));
    if (!stop_.valid())
        throw platform::Error::posix(errno);
    // The thread captures this, so invalidate must join it before the listener goes away, as the
    // destructor does.
    thread_ = std::thread([this] { acceptLoop(); });
}

void Listener::invalidate()
{
    if (!thread_.joinable())
        return;
    const std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which wakes the poll in acceptLoop; the result of the
    // write is not needed.
    [[maybe_unused]] const auto written = ::write(stop_.get(), &one, sizeof one);
    // Joined before the socket is closed, so the loop never polls a closed descriptor.
    thread_.join();
    socket_.reset();
    if (madeSocketFile_)
        ::unlink(socketPath_.c_str());
}

bool Listener::stopRequested(int milliseconds)
{
    pollfd entry{stop_.get(), POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
}

void Listener::acceptLoop()
{
    for (;;) {
        pollfd entries[2] = {{stop_.get(), POLLIN, 0}, {socket_.get(), POLLIN, 0}};
        // A failed poll, for instance one interrupted by a signal, is simply retried.
        if (::poll(entries, 2, -1) < 0)
            continue;
        // Stop is checked first, so no further peer is accepted once invalidate has asked to stop.
        if (entries[0].revents != 0)
            return;
        if (entries[1].revents == 0)
            continue;
        try {
            accept();
        } catch (...) {
            // Out of memory or threads for this one: the next peers are still accepted.
        }
    }
}

void Listener::accept()
{
    // SOCK_CLOEXEC keeps the peer's socket out of programs this process executes.
    posix::UniqueFd socket(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket.valid()) {
        // Out of descriptors: the waiting peer stays queued; give the connections time to end.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            stopRequested(50);
        return;
    }

    std::optional<std::string> requirement;
    std::optional<gid_t> groupRequirement;
    std::weak_ptr<ListenerDelegate> delegate;
    std::shared_ptr<ConnectionBudget> budget;
    {
        // The settings are copied under the lock, so this peer is screened against one consistent
        // snapshot while other threads change them.
        std::lock_guard lock(mutex_);
        requirement = requirement_;
        groupRequirement = groupRequirement_;
        delegate = delegate_;
        budget = budget_;
    }

    AcceptedPeer peer;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // SO_PEERCRED gives the peer's pid, uid and gid as they were at connect. Without them the
    // socket is closed unanswered when it goes out of scope.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    // Root is exempt. With a requirement of 500, for example, a peer with uid 1000 and gid 100 is
    // refused.
    if (groupRequirement && credentials.uid != 0 && credentials.gid != *groupRequirement) {
        refuse(socket.get(), PeerDescription{peer.pid, peer.uid, executablePathOf(peer.pid)},
               codeSigningRequirementFailure("its effective group is " + std::to_string(credentials.gid) + ", not "
                                             + std::to_string(*groupRequirement) + ": it was not started as installed"),
               delegate);
        return;
    }
    peer.account = peerAccount(credentials.pid, credentials.uid);
    // admit answers why the budget is full when it refuses, and nothing when the account's place
    // was taken.
    if (const auto full = budget->admit(peer.account)) {
        refuse(socket.get(), PeerDescription{peer.pid, peer.uid, executablePathOf(peer.pid)},
               connectionInvalid(serviceName_, *full), delegate);
        return;
    }
    peer.budget = budget;
    // From here the connection holds its place in the budget, and gives it back when it ends.
    const int one = 1;
    // Pinning is only tried once SO_PASSCRED is set; otherwise peer.process is left as it was
    // default-constructed.
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_PASSCRED, &one, sizeof one) == 0) {
        try {
            peer.process = PinnedProcess::ofSocketPeer(socket.get());
        } catch (const platform::Error&) {
            // Without a requirement nothing needs the process; with one, the connection refuses the peer.
        }
    }
    peer.socket = std::move(socket);
    // From here the connection, not the listener, holds the peer's socket.
    Connection::accepted(serviceName_, std::move(peer), std::move(requirement), std::move(delegate));
}

void Listener::refuse(int socket, const PeerDescription& peer, const platform::Error& reason,
                      const std::weak_ptr<ListenerDelegate>& delegate)
{
    const auto bytes = PeerAdmission::refusal(delegate, peer, reason);
    // MSG_DONTWAIT keeps a peer that does not read from stalling the accept thread. MSG_NOSIGNAL
    // avoids SIGPIPE when the peer has already hung up.
    [[maybe_unused]] const auto sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace platform::xpc
