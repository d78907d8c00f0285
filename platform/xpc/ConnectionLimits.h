#pragma once

#include <chrono>
#include <cstddef>

namespace platform::xpc {

/// What any peer may cost a service.
struct ConnectionLimits {
    /// Connections held at once, in all and by the processes of one user other than root.
    std::size_t maximumConnections = 64;
    std::size_t maximumConnectionsPerUser = 8;
    /// A connection that sends nothing for this long is ended.
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(5);
    /// A frame must arrive whole within this time of its first byte.
    std::chrono::milliseconds partialFrameTimeout = std::chrono::seconds(10);
    /// Bytes of answers a peer has not taken yet; a connection that would hold more is ended.
    std::size_t unsentBytesPerConnection = 2 * 1024 * 1024;
    /// Bytes of unfinished frames each connection may hold on its own...
    std::size_t bufferedBytesPerConnection = 64 * 1024;
    /// ...and beyond that, all connections together.
    std::size_t sharedBufferedBytes = 8 * 1024 * 1024;
};

} // namespace platform::xpc
