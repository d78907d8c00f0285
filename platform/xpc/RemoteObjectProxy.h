#pragma once

#include "platform/xpc/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::xpc {

class Connection;

using ReplyHandler = std::function<void(const Arguments&)>;
using ErrorHandler = std::function<void(const platform::Error&)>;

/// Sends messages of the remote interface to the peer. It keeps its connection alive.
class RemoteObjectProxy {
public:
    /// Sends `selector` with `arguments`; a method with a reply block needs `reply`, which runs on the
    /// connection's queue with the answer. When the answer cannot come (the connection was
    /// interrupted, invalidated or refused) the proxy's error handler runs instead, once.
    /// Throws std::invalid_argument when the remote interface has no such method or the arguments or
    /// the presence of `reply` do not match it, and FrameError when the message exceeds the frame limit.
    void send(const std::string& selector, Arguments arguments, ReplyHandler reply = {}) const;

private:
    friend class Connection;
    RemoteObjectProxy(std::shared_ptr<Connection> connection, ErrorHandler errorHandler);

    std::shared_ptr<Connection> connection_;
    ErrorHandler errorHandler_;
};

} // namespace platform::xpc
