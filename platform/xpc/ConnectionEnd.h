#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform::xpc {

/// What sets the two ends of a connection apart: how each links its channel, reads, and takes the end
/// of its peer. A connection owns its end and calls it on its queue unless said otherwise.
class ConnectionEnd {
public:
    virtual ~ConnectionEnd() = default;

    /// From any thread, once: the connection was resumed; `messagesWait` when messages wait for a link.
    virtual void resumed(bool messagesWait) = 0;
    /// From any thread: a message waits for a link that nothing makes yet.
    virtual void linkWanted() = 0;

    /// Reads what the socket holds, as recv does; -1 with EPERM when the read refused the peer.
    virtual ssize_t receive(std::uint8_t* buffer, std::size_t size) = 0;
    /// The bytes of a read were taken in; false when that ended the connection.
    virtual bool received() { return true; }
    /// Before each frame; false when the peer was refused.
    virtual bool mayHandle() { return true; }
    /// The frames of a read were handled.
    virtual void readHandled() {}
    /// The peer sent a welcome; false when that is out of turn.
    virtual bool welcomed() = 0;
    /// The stream ended between two frames.
    virtual void streamEnded() = 0;
    /// The link ended.
    virtual void unlinked() {}
};

} // namespace platform::xpc
