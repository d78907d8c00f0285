#pragma once

#include "platform/xpc/ConnectionBudget.h"
#include "platform/xpc/PinnedProcess.h"
#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <memory>
#include <optional>

namespace platform::xpc {

/// A peer as the listener accepted it, for the service end of its connection.
struct AcceptedPeer {
    posix::UniqueFd socket;
    /// Pinned at once; nothing when it could not be.
    std::optional<PinnedProcess> process;
    pid_t pid = -1;
    uid_t uid = static_cast<uid_t>(-1);
    /// The user the connection counts against in the budget.
    uid_t account = static_cast<uid_t>(-1);
    /// The listener's budget, in which this connection already holds its place.
    std::shared_ptr<ConnectionBudget> budget;
};

} // namespace platform::xpc
