#pragma once

#include <sys/types.h>

namespace platform::xpc {

/// The user a peer's connections count against. A process in a user namespace of its own can take any
/// of the user ids mapped into it, a whole range for one person: it counts against the user who owns
/// the outermost of its namespaces below this process's. A peer in this process's namespace, or one
/// whose namespaces cannot be read, counts as its own `uid`.
uid_t peerAccount(pid_t pid, uid_t uid);

} // namespace platform::xpc
