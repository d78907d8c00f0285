#pragma once

#include "platform/xpc/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::xpc {

class Connection;

/// The reply block of one incoming message. Copies share one answer: the first call sends it, later
/// calls are ignored. A reply never called leaves the caller waiting, as the platform does; one too
/// large for a frame ends the connection instead.
class Reply {
public:
    /// A reply that sends nothing, for messages that take none.
    Reply() = default;

    void operator()(Arguments arguments) const;

private:
    friend class Connection;
    struct State {
        std::weak_ptr<Connection> connection;
        std::uint64_t callId = 0;
        std::atomic<bool> answered{false};
    };
    Reply(std::weak_ptr<Connection> connection, std::uint64_t callId);

    std::shared_ptr<State> state_;
};

} // namespace platform::xpc
