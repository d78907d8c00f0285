#pragma once

#include "platform/xpc/Frame.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/RemoteObjectProxy.h"
#include "platform/posix/UniqueFd.h"
#include "platform/xpc/Value.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::xpc {

class SerialQueue;

/// The frames of one connection, whichever end it is: its socket, the messages that wait for the
/// channel to open, the calls that wait for their replies, and the bytes read so far. Messages flow
/// once the channel is resumed and open (the service admitted the peer) and stop for good when it
/// ends. No write blocks: what the socket does not take waits in a bounded buffer, sent as the socket
/// drains, so that a peer that does not read holds none of the pool's threads.
class FrameChannel {
public:
    /// A call that waits for its reply.
    struct WaitingCall {
        std::vector<ValueKind> replyKinds;
        ReplyHandler reply;
        ErrorHandler error;
    };
    /// What a link held when it ended: the calls that waited for replies and the messages never sent.
    struct Dropped {
        std::deque<WaitingCall> calls;
        std::deque<ErrorHandler> unsent;

        /// Answers each of their error handlers with `error`.
        void fail(const platform::Error& error) const;
    };
    enum class Sent {
        /// Written, or waiting for the channel to open.
        passed,
        /// Waiting, and nothing links the channel yet: the caller is to link it.
        linkWanted,
        /// The channel ended before: nothing was sent.
        ended,
    };

    /// A channel with no socket yet, or with `socket` already linked (not open). A link is ended once
    /// more than `unsentLimit` bytes would wait for the socket.
    FrameChannel(std::shared_ptr<SerialQueue> queue, std::size_t unsentLimit, posix::UniqueFd socket = posix::UniqueFd());

    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    // From any thread.

    /// Lets messages flow; nothing when they did already (or the channel ended), else whether a link
    /// is wanted for messages that wait.
    std::optional<Sent> resume();
    /// Sends a call, waiting until the channel is open; `reply` is kept until its answer comes.
    /// Throws FrameError when the frame is over the limit.
    Sent sendCall(Frame frame, std::optional<std::vector<ValueKind>> replyKinds, ReplyHandler reply, ErrorHandler error);
    /// Writes one frame when the channel is open, drops it otherwise.
    void sendIfOpen(const std::vector<std::uint8_t>& bytes);

    // On the queue.

    /// Takes the socket of a new link; false when the channel ended meanwhile.
    bool attach(posix::UniqueFd socket);
    /// Opens the channel: writes `greeting` first, then the messages that waited. False when it was open.
    bool open(const std::vector<std::uint8_t>& greeting = {});
    /// Writes one last frame, unless answers wait unsent (it would land inside one of them).
    void sendLast(const std::vector<std::uint8_t>& bytes);
    /// Sends what the socket takes of the bytes that wait for it.
    void flushUnsent();
    /// Closes the link; the channel may be linked again.
    Dropped unlink();
    /// Closes the link for good; nothing when the channel had ended already.
    std::optional<Dropped> end();

    /// True once the channel ended for good.
    bool ended();
    bool linked() const { return linked_; }
    bool isOpen() const { return open_; }
    int socket() const { return socket_.get(); }
    /// Appends what one read brought, for nextFrame to cut into frames.
    void append(const std::uint8_t* bytes, std::size_t count) { reader_.append(bytes, count); }
    /// The next complete frame; throws FrameError for one that is oversized or malformed.
    std::optional<Frame> nextFrame() { return reader_.next(); }
    bool holdsPartialFrame() const { return reader_.holdsPartialFrame(); }
    std::size_t pendingBytes() const { return reader_.pendingBytes(); }
    /// The call that `callId` answers, taken from those that wait; nothing when none waits for it.
    std::optional<WaitingCall> takeCall(std::uint64_t callId);

private:
    enum class Flow { held, flowing, ended };
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        ErrorHandler error;
    };

    // With the lock.
    bool write(const std::vector<std::uint8_t>& bytes);
    bool sendUnsent();
    void flushOutbox();

    const std::shared_ptr<SerialQueue> queue_;
    const std::size_t unsentLimit_;

    // Held while writing to the socket, so that frames go out whole and in the order of their calls.
    std::mutex mutex_;
    Flow flow_ = Flow::held;
    posix::UniqueFd socket_;
    /// Written on the queue only, with the lock, so that the queue may read them without it.
    bool linked_ = false;
    bool open_ = false;
    /// A link is on its way: no other is started.
    bool linking_ = false;
    std::uint64_t nextCallId_ = 1;
    std::map<std::uint64_t, WaitingCall> calls_;
    std::deque<Outgoing> outbox_;
    /// Bytes the socket has not taken yet.
    std::vector<std::uint8_t> unsent_;

    // Touched on the queue only.
    FrameReader reader_;
};

} // namespace platform::xpc
