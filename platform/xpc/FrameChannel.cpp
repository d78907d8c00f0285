/*
 * Holds one connection's send and receive state behind one mutex. Callers on any thread use resume
 * and sendCall, which keep frames in outbox_ until the channel opens, while the connection's queue
 * attaches sockets, opens, flushes and unlinks. The first caller that finds messages waiting with
 * no link gets linkWanted and sets linking_, so that only one link is started at a time. Sends use
 * MSG_DONTWAIT: what the socket leaves stays in unsent_, up to unsentLimit_, and the queue watches
 * for writability until flushUnsent drains it. unlink and end hand back the calls and messages
 * they drop instead of failing them.
 */
#include "platform/xpc/FrameChannel.h"

#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/SerialQueue.h"

#include <sys/socket.h>

#include <cerrno>

namespace platform::xpc {

void FrameChannel::Dropped::fail(const platform::Error& error) const
{
    // Empty handlers are skipped. A message sent with a reply keeps its error handler in the
    // waiting call, so its outbox entry holds none.
    for (const auto& call : calls) {
        if (call.error)
            call.error(error);
    }
    for (const auto& handler : unsent) {
        if (handler)
            handler(error);
    }
}

// A socket passed here counts as linked but not open; open must still be called.
FrameChannel::FrameChannel(std::shared_ptr<SerialQueue> queue, std::size_t unsentLimit, posix::UniqueFd socket)
    : queue_(std::move(queue)), unsentLimit_(unsentLimit), socket_(std::move(socket)), linked_(socket_.valid())
{
}

std::optional<FrameChannel::Sent> FrameChannel::resume()
{
    std::lock_guard lock(mutex_);
    if (flow_ != Flow::held)
        return std::nullopt;
    flow_ = Flow::flowing;
    if (outbox_.empty() || linked_ || linking_)
        return Sent::passed;
    linking_ = true;
    return Sent::linkWanted;
}

FrameChannel::Sent FrameChannel::sendCall(Frame frame, std::optional<std::vector<ValueKind>> replyKinds,
                                          ReplyHandler reply, ErrorHandler error)
{
    std::lock_guard lock(mutex_);
    if (flow_ == Flow::ended)
        return Sent::ended;
    // Only a call that expects a reply gets a fresh identifier; any other call keeps the
    // identifier it came with.
    if (replyKinds)
        frame.callId = nextCallId_++;
    auto bytes = encodeFrame(frame);
    if (replyKinds)
        calls_.emplace(frame.callId, WaitingCall{std::move(*replyKinds), std::move(reply), error});

    // The frame is written at once only when nothing waits in the outbox, so frames leave in the
    // order of their calls.
    if (open_ && outbox_.empty()) {
        // A failed write shows up as the end of the stream on the queue, which fails what is waiting.
        write(bytes);
        return Sent::passed;
    }
    // The outbox keeps the error handler only for a call that waits for no reply; otherwise the
    // waiting call already holds it.
    outbox_.push_back(Outgoing{std::move(bytes), replyKinds ? nullptr : std::move(error)});
    if (flow_ != Flow::flowing || linked_ || linking_)
        return Sent::passed;
    linking_ = true;
    return Sent::linkWanted;
}

void FrameChannel::sendIfOpen(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    if (open_)
        write(bytes);
}

bool FrameChannel::attach(posix::UniqueFd socket)
{
    std::lock_guard lock(mutex_);
    if (flow_ != Flow::flowing)
        return false;
    socket_ = std::move(socket);
    linked_ = true;
    linking_ = false;
    return true;
}

bool FrameChannel::open(const std::vector<std::uint8_t>& greeting)
{
    std::lock_guard lock(mutex_);
    if (open_)
        return false;
    open_ = true;
    // The waiting messages follow only after the greeting was written, so nothing reaches the peer
    // before it.
    if (greeting.empty() || write(greeting))
        flushOutbox();
    return true;
}

void FrameChannel::sendLast(const std::vector<std::uint8_t>& bytes)
{
    // A courtesy: a peer that does not read its socket must not hold this queue.
    std::lock_guard lock(mutex_);
    if (socket_.valid() && unsent_.empty())
        [[maybe_unused]] const auto sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void FrameChannel::flushUnsent()
{
    std::lock_guard lock(mutex_);
    if (unsent_.empty() || !socket_.valid())
        return;
    sendUnsent();
    // Once the waiting bytes are drained, writability no longer needs watching.
    if (unsent_.empty())
        queue_->setWritableWanted(false);
}

FrameChannel::Dropped FrameChannel::unlink()
{
    queue_->unwatch();
    if (socket_.valid())
        ::shutdown(socket_.get(), SHUT_RDWR);
    std::lock_guard lock(mutex_);
    socket_.reset();
    unsent_.clear();
    linked_ = false;
    open_ = false;
    linking_ = false;
    // A fresh reader drops any partial frame, so a new link starts at a frame boundary.
    reader_ = FrameReader();
    Dropped dropped;
    // The handlers are not called here; the caller answers them through Dropped::fail.
    for (auto& [id, call] : calls_)
        dropped.calls.push_back(std::move(call));
    calls_.clear();
    for (auto& outgoing : outbox_)
        dropped.unsent.push_back(std::move(outgoing.error));
    outbox_.clear();
    return dropped;
}

std::optional<FrameChannel::Dropped> FrameChannel::end()
{
    {
        std::lock_guard lock(mutex_);
        if (flow_ == Flow::ended)
            return std::nullopt;
        // The channel is marked ended under the lock, so a second end returns nothing and the
        // dropped handlers are failed only once.
        flow_ = Flow::ended;
    }
    return unlink();
}

bool FrameChannel::ended()
{
    std::lock_guard lock(mutex_);
    return flow_ == Flow::ended;
}

std::optional<FrameChannel::WaitingCall> FrameChannel::takeCall(std::uint64_t callId)
{
    std::lock_guard lock(mutex_);
    const auto found = calls_.find(callId);
    if (found == calls_.end())
        return std::nullopt;
    WaitingCall call = std::move(found->second);
    calls_.erase(found);
    return call;
}

bool FrameChannel::write(const std::vector<std::uint8_t>& bytes)
{
    // Neither end waits for a peer that does not read. A blocked write would hold one of the pool's
    // threads, and with enough of them every connection of the process stalls.
    const bool wasEmpty = unsent_.empty();
    // Example: with an unsentLimit of 2 MiB, 1.9 MiB waiting and a 200 KiB frame, the socket is
    // shut down instead of buffering the frame, and the end shows up later on the queue.
    if (unsent_.size() + bytes.size() > unsentLimit_) {
        ::shutdown(socket_.get(), SHUT_RDWR);
        return false;
    }
    unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
    // Bytes that were already waiting mean writability is already being watched; appending behind
    // them keeps the order.
    if (!wasEmpty)
        return true;
    if (!sendUnsent())
        return false;
    if (!unsent_.empty())
        queue_->post([queue = queue_.get()] { queue->setWritableWanted(true); });
    return true;
}

bool FrameChannel::sendUnsent()
{
    std::size_t sent = 0;
    // Sends until the socket is full (EAGAIN) or everything has gone, retrying after a signal; the
    // sent prefix is erased once, at the end.
    while (sent < unsent_.size()) {
        const ssize_t count = ::send(socket_.get(), unsent_.data() + sent, unsent_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                break;
            // Any other error drops the waiting bytes and shuts the socket down, which the reader
            // later sees as the end of the stream.
            unsent_.clear();
            ::shutdown(socket_.get(), SHUT_RDWR);
            return false;
        }
        sent += static_cast<std::size_t>(count);
    }
    unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(sent));
    return true;
}

void FrameChannel::flushOutbox()
{
    for (const auto& outgoing : outbox_) {
        // Stops at the first write that fails; the outbox is cleared either way.
        if (!write(outgoing.bytes))
            break;
    }
    outbox_.clear();
}

} // namespace platform::xpc
