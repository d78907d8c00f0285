#pragma once

#include <memory>

namespace platform::xpc {

class Connection;

/// Decides about each connection a listener accepts.
class ListenerDelegate {
public:
    virtual ~ListenerDelegate() = default;

    /// Called on the new connection's queue once the peer met the listener's requirement; configures
    /// and resumes the connection and answers true, or answers false to close it.
    virtual bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) = 0;
};

} // namespace platform::xpc
