#pragma once

#include "platform/foundation/Error.h"

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform::xpc {

class Connection;

/// Who knocked, as far as the listener could tell: -1 and an empty path for what it could not learn.
struct PeerDescription {
    pid_t pid = -1;
    uid_t uid = static_cast<uid_t>(-1);
    std::string executablePath;
};

/// Decides about each connection a listener accepts.
class ListenerDelegate {
public:
    virtual ~ListenerDelegate() = default;

    /// Called on the new connection's queue once the peer met the listener's requirement; configures
    /// and resumes the connection and answers true, or answers false to close it.
    virtual bool shouldAcceptNewConnection(const std::shared_ptr<Connection>& connection) = 0;

    /// Called, from any thread, for each peer the listener or one of its connections refused, with why.
    virtual void peerRefused(const PeerDescription& peer, const platform::Error& reason)
    {
        static_cast<void>(peer);
        static_cast<void>(reason);
    }
};

} // namespace platform::xpc
