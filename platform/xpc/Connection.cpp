#include "platform/xpc/Connection.h"

#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/PeerTrust.h"
#include "platform/xpc/SerialQueue.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform::xpc {

Connection::Connection(std::string machServiceName, ConnectionOptions options)
    : serviceName_(std::move(machServiceName)), options_(options), queue_(SerialQueue::create())
{
}

Connection::Connection(std::string serviceName, AcceptedPeer peer, std::weak_ptr<ListenerDelegate> delegate)
    : serviceName_(std::move(serviceName)), accepted_(true), queue_(SerialQueue::create()),
      socket_(std::move(peer.socket)), peer_(std::move(peer.process)), budget_(std::move(peer.budget)),
      delegate_(std::move(delegate)), peerPid_(peer.pid), peerUid_(peer.uid), budgetAccount_(peer.account)
{
}

Connection::~Connection()
{
    releasePlace();
}

void Connection::releasePlace()
{
    if (budget_ && !placeReleased_.exchange(true))
        budget_->release(budgetAccount_);
}

std::shared_ptr<Connection> Connection::accepted(std::string serviceName, AcceptedPeer peer,
                                                 std::optional<std::string> listenerRequirement,
                                                 std::weak_ptr<ListenerDelegate> delegate)
{
    std::shared_ptr<Connection> connection(new Connection(std::move(serviceName), std::move(peer), delegate));
    connection->queue_->post([connection, requirement = std::move(listenerRequirement), delegate = std::move(delegate)] {
        connection->admit(requirement, delegate);
    });
    return connection;
}

void Connection::setRemoteObjectInterface(Interface interface)
{
    std::lock_guard lock(mutex_);
    remoteInterface_ = std::make_shared<const Interface>(std::move(interface));
}

void Connection::setExportedInterface(Interface interface)
{
    std::lock_guard lock(mutex_);
    exportedInterface_ = std::make_shared<const Interface>(std::move(interface));
}

void Connection::setExportedObject(std::shared_ptr<ExportedObject> object)
{
    std::lock_guard lock(mutex_);
    exportedObject_ = std::move(object);
}

void Connection::setInterruptionHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    interruptionHandler_ = std::move(handler);
}

void Connection::setInvalidationHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    invalidationHandler_ = std::move(handler);
}

void Connection::setCodeSigningRequirement(std::string requirement)
{
    std::lock_guard lock(mutex_);
    requirement_ = std::move(requirement);
}

RemoteObjectProxy Connection::remoteObjectProxy()
{
    return RemoteObjectProxy(shared_from_this(), nullptr);
}

RemoteObjectProxy Connection::remoteObjectProxyWithErrorHandler(ErrorHandler handler)
{
    return RemoteObjectProxy(shared_from_this(), std::move(handler));
}

void Connection::resume()
{
    std::lock_guard lock(mutex_);
    if (state_ != State::suspended)
        return;
    state_ = State::active;
    auto self = shared_from_this();
    if (accepted_) {
        queue_->post([self] { self->link(); });
    } else if (!outbox_.empty() && !connecting_) {
        connecting_ = true;
        queue_->post([self] { self->connect(); });
    }
}

void Connection::invalidate()
{
    auto self = shared_from_this();
    queue_->post([self] { self->invalidate(connectionInvalid(self->serviceName_, "it was invalidated by its owner")); });
}

void Connection::send(const std::string& selector, Arguments arguments, ReplyHandler reply, ErrorHandler error)
{
    std::shared_ptr<const Interface> interface;
    {
        std::lock_guard lock(mutex_);
        interface = remoteInterface_;
    }
    if (!interface)
        throw std::invalid_argument("the connection to " + serviceName_ + " has no remote interface");
    const MethodSignature* method = interface->method(selector);
    if (method == nullptr)
        throw std::invalid_argument(interface->protocolName() + " has no method " + selector);
    if (!Interface::matches(method->arguments, arguments))
        throw std::invalid_argument("the arguments do not match " + selector);
    if (method->reply.has_value() != static_cast<bool>(reply))
        throw std::invalid_argument(selector + (reply ? " takes no reply block" : " needs a reply block"));

    Frame frame{FrameType::call, selector, 0, std::move(arguments)};
    std::lock_guard writeLock(writeMutex_);
    std::unique_lock lock(mutex_);
    if (state_ == State::invalidated) {
        lock.unlock();
        if (error)
            queue_->post([error, failure = connectionInvalid(serviceName_, "it was invalidated earlier")] { error(failure); });
        return;
    }
    if (method->reply)
        frame.callId = nextCallId_++;
    auto bytes = encodeFrame(frame);
    if (method->reply)
        pending_.emplace(frame.callId, Pending{*method->reply, std::move(reply), error});

    if (linked_ && welcomed_ && outbox_.empty()) {
        lock.unlock();
        // A failed write shows up as the end of the stream on the queue, which fails what is waiting.
        write(bytes);
        return;
    }
    outbox_.push_back(Outgoing{std::move(bytes), method->reply ? nullptr : std::move(error)});
    if (state_ == State::active && !accepted_ && !linked_ && !connecting_) {
        connecting_ = true;
        queue_->post([self = shared_from_this()] { self->connect(); });
    }
}

void Connection::sendReply(std::uint64_t callId, Arguments arguments)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeFrame(Frame{FrameType::reply, {}, callId, std::move(arguments)});
    } catch (const FrameError& error) {
        // An answer that cannot be sent must not leave the caller waiting forever.
        queue_->post([self = shared_from_this(), reason = std::string(error.what())] {
            self->invalidate(connectionInvalid(self->serviceName_, reason));
        });
        return;
    }
    std::lock_guard writeLock(writeMutex_);
    std::unique_lock lock(mutex_);
    if (!linked_ || !welcomed_)
        return;
    lock.unlock();
    write(bytes);
}

bool Connection::write(const std::vector<std::uint8_t>& bytes)
{
    // The caller holds the write lock. Neither end waits for a peer that does not read: what the
    // socket does not take waits in a bounded buffer, sent as the socket drains. A blocked write would
    // hold one of the pool's threads, and with enough of them every connection of the process stalls.
    const bool wasEmpty = unsent_.empty();
    const std::size_t limit = budget_ ? budget_->limits().unsentBytesPerConnection : ConnectionLimits{}.unsentBytesPerConnection;
    if (unsent_.size() + bytes.size() > limit) {
        ::shutdown(socket_.get(), SHUT_RDWR);
        return false;
    }
    unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
    if (!wasEmpty)
        return true;
    if (!sendUnsent())
        return false;
    if (!unsent_.empty())
        queue_->post([self = shared_from_this()] { self->queue_->setWritableWanted(true); });
    return true;
}

bool Connection::sendUnsent()
{
    std::size_t sent = 0;
    while (sent < unsent_.size()) {
        const ssize_t count = ::send(socket_.get(), unsent_.data() + sent, unsent_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                break;
            unsent_.clear();
            ::shutdown(socket_.get(), SHUT_RDWR);
            return false;
        }
        sent += static_cast<std::size_t>(count);
    }
    unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
}

void Connection::flushUnsent()
{
    std::lock_guard writeLock(writeMutex_);
    if (unsent_.empty() || !socket_.valid())
        return;
    sendUnsent();
    if (unsent_.empty())
        queue_->setWritableWanted(false);
}

void Connection::admit(std::optional<std::string> listenerRequirement, std::weak_ptr<ListenerDelegate> delegate)
{
    auto self = shared_from_this();
    if (listenerRequirement && !verifyPeer(*listenerRequirement))
        return;
    const auto decider = delegate.lock();
    bool accepted = false;
    try {
        accepted = decider && decider->shouldAcceptNewConnection(self);
    } catch (const std::exception& error) {
        invalidate(connectionInvalid(serviceName_, std::string("the listener failed to accept it: ") + error.what()));
        return;
    }
    if (!accepted)
        invalidate(connectionInvalid(serviceName_, "the listener did not accept it"));
}

bool Connection::verifyPeer(const std::string& requirement)
{
    try {
        if (!peer_)
            throw codeSigningRequirementFailure("the peer's process could not be examined");
        requireProcessSatisfies(*peer_, requirement);
        runtimeCheck_.requireAtVerification(*peer_);
    } catch (const platform::Error& error) {
        refuse(error.domain() == connectionErrorDomain ? error : codeSigningRequirementFailure(error.description()));
        return false;
    }
    verifiedRequirement_ = requirement;
    return true;
}

void Connection::refuse(const platform::Error& error)
{
    if (const auto delegate = delegate_.lock()) {
        PeerDescription peer{peerPid_, peerUid_, peer_ ? peer_->executablePath() : std::string()};
        delegate->peerRefused(peer, error);
    }
    const auto bytes = encodeFrame(Frame{FrameType::refusal, {}, 0, {Value(error)}});
    {
        // The refusal is a courtesy: a peer that does not read its socket must not hold this queue.
        std::lock_guard writeLock(writeMutex_);
        // Behind answers still unsent it would land inside a frame: it is left out then.
        if (socket_.valid() && unsent_.empty())
            [[maybe_unused]] const auto sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    invalidate(error);
}

void Connection::connect()
{
    auto self = shared_from_this();
    std::optional<std::string> requirement;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::active)
            return;
        requirement = requirement_;
    }
    posix::UniqueFd socket;
    try {
        socket = connectToService(serviceName_, options_, requirement);
    } catch (const platform::Error& error) {
        invalidate(error);
        return;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
        peerPid_ = credentials.pid;
        peerUid_ = credentials.uid;
    }
    {
        std::lock_guard writeLock(writeMutex_);
        std::lock_guard lock(mutex_);
        if (state_ != State::active)
            return;
        // Nothing is sent before the service's welcome says it admitted this process.
        socket_ = std::move(socket);
        linked_ = true;
        connecting_ = false;
    }
    try {
        queue_->watch(socket_.get(), [self] { self->readAvailable(); });
    } catch (const platform::Error& error) {
        invalidate(connectionInvalid(serviceName_, error.description()));
    }
}

void Connection::link()
{
    auto self = shared_from_this();
    std::optional<std::string> requirement;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::active)
            return;
        requirement = requirement_;
    }
    if (requirement && requirement != verifiedRequirement_ && !verifyPeer(*requirement))
        return;
    // A peer speaks only after the welcome. Bytes already waiting may have been written before the
    // pinned process exec'd the verified image, by whatever it ran before.
    int waiting = 0;
    if (verifiedRequirement_ && (::ioctl(socket_.get(), FIONREAD, &waiting) != 0 || waiting != 0)) {
        refuse(codeSigningRequirementFailure("the peer sent before it was admitted"));
        return;
    }
    {
        std::lock_guard writeLock(writeMutex_);
        std::lock_guard lock(mutex_);
        linked_ = true;
        welcomed_ = true;
        if (write(encodeFrame(Frame{FrameType::welcome, {}, 0, {}})))
            flushOutbox();
    }
    try {
        queue_->watch(socket_.get(), [self] { self->readAvailable(); });
    } catch (const platform::Error& error) {
        invalidate(connectionInvalid(serviceName_, error.description()));
        return;
    }
    keepBuffered();
}

void Connection::flushOutbox()
{
    for (const auto& outgoing : outbox_) {
        if (!write(outgoing.bytes))
            break;
    }
    outbox_.clear();
}

ssize_t Connection::receive(std::uint8_t* buffer, std::size_t size)
{
    if (!accepted_ || !verifiedRequirement_)
        return ::recv(socket_.get(), buffer, size, MSG_DONTWAIT);
    // With SO_PASSCRED each read holds the bytes of one sender only, and says who it was.
    iovec vector{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t count = ::recvmsg(socket_.get(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (count <= 0)
        return count;
    pid_t sender = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            sender = credentials.pid;
        }
    }
    // The pid names the pinned process only while that process lives; once it has exited the number
    // may belong to another. That it lived at this read is proved by the check before the frame is
    // handled, which finds the pinned process still running its executable: an exited process has no
    // executable, and nothing of a read is acted on before the frame it completes passes that check.
    if (sender != peer_->pid()) {
        refuse(codeSigningRequirementFailure("process " + std::to_string(sender)
                                             + " sent on the connection of the verified process "
                                             + std::to_string(peer_->pid())));
        errno = EPERM;
        return -1;
    }
    return count;
}

void Connection::readAvailable()
{
    auto self = shared_from_this();
    flushUnsent();
    std::uint8_t buffer[64 * 1024];
    const ssize_t count = receive(buffer, sizeof buffer);
    if (count < 0 && errno == EPERM)
        return;
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (count <= 0) {
        if (reader_.holdsPartialFrame())
            invalidate(connectionInvalid(serviceName_, "the peer cut a frame short"));
        else if (accepted_)
            invalidate(connectionInvalid(serviceName_, "the peer closed the connection"));
        else
            interrupt();
        return;
    }
    reader_.append(buffer, static_cast<std::size_t>(count));
    if (budget_ && !budget_->rebuffer(bufferedCharge_, reader_.pendingBytes())) {
        refuse(connectionInvalid(serviceName_, "the service holds as many unfinished frames as it may"));
        return;
    }
    bufferedCharge_ = reader_.pendingBytes();
    peerCheckedSinceRead_ = false;
    try {
        while (linked_) {
            auto frame = reader_.next();
            if (!frame)
                break;
            handle(std::move(*frame));
        }
    } catch (const FrameError& error) {
        invalidate(connectionInvalid(serviceName_, error.what()));
        return;
    }
    keepBuffered();
}

void Connection::keepBuffered()
{
    if (!budget_ || !linked_)
        return;
    budget_->rebuffer(bufferedCharge_, reader_.pendingBytes());
    bufferedCharge_ = reader_.pendingBytes();
    // A service gives each peer a time to finish the frame it began, and a time to say anything at all.
    // The idle deadline is not moved on every message: when it comes, it looks at the last activity.
    const auto now = std::chrono::steady_clock::now();
    lastActivity_ = now;
    if (reader_.holdsPartialFrame()) {
        if (partialFrameSince_)
            return;
        partialFrameSince_ = now;
        awaitDeadline(now + budget_->limits().partialFrameTimeout);
    } else {
        const bool wasPartial = partialFrameSince_.has_value();
        partialFrameSince_.reset();
        if (wasPartial || !awaitingDeadline_)
            awaitDeadline(now + budget_->limits().idleTimeout);
    }
}

void Connection::awaitDeadline(std::chrono::steady_clock::time_point deadline)
{
    awaitingDeadline_ = true;
    queue_->setDeadline(deadline, [self = shared_from_this()] { self->deadlinePassed(); });
}

void Connection::deadlinePassed()
{
    awaitingDeadline_ = false;
    if (!linked_)
        return;
    if (partialFrameSince_) {
        refuse(connectionInvalid(serviceName_, "the peer left a frame unfinished for too long"));
        return;
    }
    const auto idleUntil = lastActivity_ + budget_->limits().idleTimeout;
    if (std::chrono::steady_clock::now() >= idleUntil)
        refuse(connectionInvalid(serviceName_, "the peer sent nothing for too long"));
    else
        awaitDeadline(idleUntil);
}

void Connection::handle(Frame frame)
{
    if (frame.type == FrameType::refusal) {
        invalidate(frame.arguments.front().error());
        return;
    }
    // Every frame this read completed was sent before it: one check after the read proves for all
    // of them what a check before each would.
    if (accepted_ && !peerCheckedSinceRead_) {
        if (!peerStillTrusted())
            return;
        peerCheckedSinceRead_ = true;
    }
    if (frame.type == FrameType::welcome) {
        welcome();
        return;
    }
    if (!welcomed_) {
        invalidate(connectionInvalid(serviceName_, "the service sent a message before its welcome"));
        return;
    }
    if (frame.type == FrameType::call)
        handleCall(std::move(frame));
    else
        handleReply(std::move(frame));
}

void Connection::welcome()
{
    if (accepted_ || welcomed_) {
        invalidate(connectionInvalid(serviceName_, "the peer sent a welcome out of turn"));
        return;
    }
    std::lock_guard writeLock(writeMutex_);
    std::lock_guard lock(mutex_);
    welcomed_ = true;
    flushOutbox();
}

bool Connection::peerStillTrusted()
{
    if (!peer_ || !verifiedRequirement_)
        return true;
    try {
        if (!peer_->runsPinnedExecutable())
            throw codeSigningRequirementFailure("the peer no longer runs the executable it was verified by");
        runtimeCheck_.requireBeforeMessage(*peer_);
    } catch (const platform::Error& error) {
        refuse(error);
        return false;
    }
    return true;
}

void Connection::handleCall(Frame frame)
{
    std::shared_ptr<const Interface> interface;
    std::shared_ptr<ExportedObject> object;
    {
        std::lock_guard lock(mutex_);
        interface = exportedInterface_;
        object = exportedObject_;
    }
    const MethodSignature* method = interface ? interface->method(frame.selector) : nullptr;
    if (method == nullptr) {
        invalidate(connectionInvalid(serviceName_, "the peer sent the unknown selector " + frame.selector));
        return;
    }
    if (!Interface::matches(method->arguments, frame.arguments) || method->reply.has_value() != (frame.callId != 0)) {
        invalidate(connectionInvalid(serviceName_, "the peer sent arguments that do not match " + frame.selector));
        return;
    }
    if (!object) {
        invalidate(connectionInvalid(serviceName_, "no object is exported for " + frame.selector));
        return;
    }
    Reply reply = frame.callId != 0 ? Reply(weak_from_this(), frame.callId) : Reply();
    object->invoke(frame.selector, frame.arguments, std::move(reply));
}

void Connection::handleReply(Frame frame)
{
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        const auto found = pending_.find(frame.callId);
        if (found != pending_.end()) {
            pending = std::move(found->second);
            pending_.erase(found);
        }
    }
    if (!pending.reply) {
        invalidate(connectionInvalid(serviceName_, "the peer answered a message that waits for nothing"));
        return;
    }
    if (!Interface::matches(pending.replyKinds, frame.arguments)) {
        if (pending.error)
            pending.error(connectionReplyInvalid(serviceName_, "its arguments do not match the method"));
        invalidate(connectionInvalid(serviceName_, "the peer sent a reply that does not match its method"));
        return;
    }
    pending.reply(frame.arguments);
}

void Connection::unlink(std::deque<Pending>& failed, std::deque<Outgoing>& unsent)
{
    queue_->unwatch();
    if (socket_.valid())
        ::shutdown(socket_.get(), SHUT_RDWR);
    std::lock_guard writeLock(writeMutex_);
    std::lock_guard lock(mutex_);
    socket_.reset();
    unsent_.clear();
    linked_ = false;
    welcomed_ = false;
    connecting_ = false;
    reader_ = FrameReader();
    queue_->clearDeadline();
    awaitingDeadline_ = false;
    if (budget_)
        budget_->rebuffer(std::exchange(bufferedCharge_, 0), 0);
    releasePlace();
    for (auto& [id, pending] : pending_)
        failed.push_back(std::move(pending));
    pending_.clear();
    unsent.swap(outbox_);
}

void Connection::interrupt()
{
    auto self = shared_from_this();
    std::deque<Pending> failed;
    std::deque<Outgoing> unsent;
    unlink(failed, unsent);
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = interruptionHandler_;
    }
    const auto error = connectionInterrupted(serviceName_);
    fail(failed, unsent, error);
    if (handler)
        handler();
}

void Connection::fail(const std::deque<Pending>& failed, const std::deque<Outgoing>& unsent,
                      const platform::Error& error)
{
    for (const auto& pending : failed) {
        if (pending.error)
            pending.error(error);
    }
    for (const auto& outgoing : unsent) {
        if (outgoing.error)
            outgoing.error(error);
    }
}

void Connection::invalidate(const platform::Error& error)
{
    auto self = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::invalidated)
            return;
    }
    std::deque<Pending> failed;
    std::deque<Outgoing> unsent;
    unlink(failed, unsent);
    // The handlers and the exported object are dropped here, which breaks the cycles they often
    // make with their owners.
    std::function<void()> interruption;
    std::function<void()> invalidation;
    std::shared_ptr<ExportedObject> object;
    {
        std::lock_guard lock(mutex_);
        state_ = State::invalidated;
        interruption.swap(interruptionHandler_);
        invalidation.swap(invalidationHandler_);
        object.swap(exportedObject_);
    }
    fail(failed, unsent, error);
    if (invalidation)
        invalidation();
}

} // namespace platform::xpc
