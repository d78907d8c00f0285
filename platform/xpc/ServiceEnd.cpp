/*
 * Drives the service side of one accepted connection through its connection's channel and queue.
 * admit checks the listener's requirement and then asks the delegate. resumed posts link, which
 * admits the link, sends the welcome frame and starts watching the socket. receive and mayHandle
 * pass each read and each batch of messages through the peer admission, and any refusal tells the
 * peer why and invalidates the connection. received and keepBuffered charge the channel's pending
 * bytes to the shared budget and keep one deadline, for an unfinished frame or for silence;
 * unlinked and the destructor give everything back.
 */
#include "platform/xpc/ServiceEnd.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/SerialQueue.h"

#include <cerrno>

namespace platform::xpc {

ServiceEnd::ServiceEnd(Connection& connection, AcceptedPeer peer, std::weak_ptr<ListenerDelegate> delegate)
    : connection_(connection), admission_(std::move(peer.process), peer.pid, peer.uid, delegate),
      delegate_(std::move(delegate)), budget_(std::move(peer.budget)), account_(peer.account)
{
}

ServiceEnd::~ServiceEnd()
{
    // unlinked may never have run; releasePlace makes a second release harmless.
    releasePlace();
}

void ServiceEnd::releasePlace()
{
    // Both unlinked and the destructor call this, and the exchange lets only the first one return
    // the place.
    if (!placeReleased_.exchange(true))
        budget_->release(account_);
}

void ServiceEnd::admit(const std::optional<std::string>& listenerRequirement)
{
    if (listenerRequirement) {
        if (const auto refusal = admission_.verify(*listenerRequirement)) {
            refuse(*refusal);
            return;
        }
    }
    const auto decider = delegate_.lock();
    bool accepted = false;
    // An exception from the delegate ends the connection with its message instead of leaving the
    // queue; a delegate already gone counts as a refusal.
    try {
        accepted = decider && decider->shouldAcceptNewConnection(connection_.shared_from_this());
    } catch (const std::exception& error) {
        connection_.invalidate(
            connectionInvalid(connection_.serviceName_, std::string("the listener failed to accept it: ") + error.what()));
        return;
    }
    if (!accepted)
        connection_.invalidate(connectionInvalid(connection_.serviceName_, "the listener did not accept it"));
}

void ServiceEnd::resumed(bool)
{
    // The captured shared pointer keeps the connection alive until link runs on its queue.
    connection_.queue_->post([self = connection_.shared_from_this(), this] { link(); });
}

void ServiceEnd::link()
{
    // The connection may have ended between resume and this posted task.
    if (connection_.channel_.ended())
        return;
    if (const auto refusal = admission_.admitLink(connection_.channel_.socket(), connection_.codeSigningRequirement())) {
        refuse(*refusal);
        return;
    }
    connection_.channel_.open(encodeFrame(Frame{FrameType::welcome, {}, 0, {}}));
    // Only once the socket is watched are bytes charged and the first deadline set.
    if (connection_.watchSocket())
        keepBuffered();
}

ssize_t ServiceEnd::receive(std::uint8_t* buffer, std::size_t size)
{
    const auto received = admission_.receive(connection_.channel_.socket(), buffer, size);
    if (!received.refusal)
        return received.count;
    refuse(*received.refusal);
    // The caller reads -1 with EPERM as a failed read; the connection is already invalidated.
    errno = EPERM;
    return -1;
}

bool ServiceEnd::received()
{
    const std::size_t pending = connection_.channel_.pendingBytes();
    // rebuffer swaps the old charge for the new one, for example 100 bytes for 4096. When the
    // budget refuses, the old charge is kept so that unlinked returns exactly that.
    if (!budget_->rebuffer(bufferedCharge_, pending)) {
        refuse(connectionInvalid(connection_.serviceName_, "the service holds as many unfinished frames as it may"));
        return false;
    }
    bufferedCharge_ = pending;
    admission_.readArrived();
    return true;
}

bool ServiceEnd::mayHandle()
{
    const auto refusal = admission_.checkBeforeMessages();
    if (refusal)
        refuse(*refusal);
    return !refusal;
}

void ServiceEnd::readHandled()
{
    keepBuffered();
}

void ServiceEnd::streamEnded()
{
    connection_.invalidate(connectionInvalid(connection_.serviceName_, "the peer closed the connection"));
}

void ServiceEnd::unlinked()
{
    connection_.queue_->clearDeadline();
    awaitingDeadline_ = false;
    // Returns the whole charge by rebuffering it down to zero.
    budget_->rebuffer(std::exchange(bufferedCharge_, 0), 0);
    releasePlace();
}

void ServiceEnd::refuse(const platform::Error& error)
{
    connection_.channel_.sendLast(admission_.refuse(error));
    connection_.invalidate(error);
}

void ServiceEnd::keepBuffered()
{
    if (!connection_.channel_.linked())
        return;
    const std::size_t pending = connection_.channel_.pendingBytes();
    budget_->rebuffer(bufferedCharge_, pending);
    bufferedCharge_ = pending;
    // A service gives each peer a time to finish the frame it began, and a time to say anything at all.
    // The idle deadline is not moved on every message: when it comes, it looks at the last activity.
    const auto now = std::chrono::steady_clock::now();
    lastActivity_ = now;
    if (connection_.channel_.holdsPartialFrame()) {
        // The partial-frame deadline counts from the first unfinished byte, so a peer trickling
        // bytes cannot keep moving it.
        if (partialFrameSince_)
            return;
        partialFrameSince_ = now;
        awaitDeadline(now + budget_->limits().partialFrameTimeout);
    } else {
        const bool wasPartial = partialFrameSince_.has_value();
        partialFrameSince_.reset();
        // The idle deadline is set only when coming from a partial frame, which replaces that
        // deadline, or when none is pending. An already pending one fires and then rechecks
        // lastActivity_.
        if (wasPartial || !awaitingDeadline_)
            awaitDeadline(now + budget_->limits().idleTimeout);
    }
}

void ServiceEnd::awaitDeadline(std::chrono::steady_clock::time_point deadline)
{
    awaitingDeadline_ = true;
    connection_.queue_->setDeadline(deadline, [self = connection_.shared_from_this(), this] { deadlinePassed(); });
}

void ServiceEnd::deadlinePassed()
{
    awaitingDeadline_ = false;
    if (!connection_.channel_.linked())
        return;
    // This can only be the partial-frame deadline, because finishing the frame replaces it with
    // the idle one.
    if (partialFrameSince_) {
        refuse(connectionInvalid(connection_.serviceName_, "the peer left a frame unfinished for too long"));
        return;
    }
    // For example, with a 30-second idle time and the last activity at 20s, a deadline firing at
    // 30s is moved to 50s.
    const auto idleUntil = lastActivity_ + budget_->limits().idleTimeout;
    if (std::chrono::steady_clock::now() >= idleUntil)
        refuse(connectionInvalid(connection_.serviceName_, "the peer sent nothing for too long"));
    else
        awaitDeadline(idleUntil);
}

} // namespace platform::xpc
