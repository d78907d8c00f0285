#pragma once

#include "platform/xpc/ConnectionLimits.h"

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform::xpc {

/// Counts what a listener's connections hold against its limits; shared by the listener and its
/// connections, from any thread.
class ConnectionBudget {
public:
    explicit ConnectionBudget(ConnectionLimits limits) : limits_(limits) {}

    const ConnectionLimits& limits() const { return limits_; }

    /// Takes a connection for `uid`; nothing when there is room, otherwise why there is none.
    std::optional<std::string> admit(uid_t uid);
    void release(uid_t uid);

    /// Moves a connection's charge for buffered bytes from `held` to `wanted` bytes; false (and the
    /// charge left unchanged) when the bytes beyond each connection's own share do not fit.
    bool rebuffer(std::size_t held, std::size_t wanted);

private:
    std::size_t sharedPart(std::size_t bytes) const;

    const ConnectionLimits limits_;
    std::mutex mutex_;
    std::size_t connections_ = 0;
    std::map<uid_t, std::size_t> byUser_;
    std::size_t sharedBytes_ = 0;
};

} // namespace platform::xpc
