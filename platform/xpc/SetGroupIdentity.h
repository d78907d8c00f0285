#pragma once

#include <sys/socket.h>

namespace platform::xpc {

/// The group a program installed set-group-ID runs with. The kernel grants it only to an exec that no
/// unprivileged process traces, and runs the loader in secure-execution mode for it (no injection
/// variables), so a peer that presents the group as its effective group was started as installed: a
/// service can trust that where reading the peer's own state proves nothing.
///
/// The group is kept by one thread of the process, which makes its client connections; every other
/// thread runs with the user's own group. Libraries that refuse to trust a set-group-ID process (the
/// session bus's library ignores its address, and with it the screen reader's bus and the desktop's
/// settings) then see an ordinary one, and the programs the process starts do not get the group.
class SetGroupIdentity {
public:
    /// First thing in main, while the process has one thread: when the program runs set-group-ID,
    /// keeps the group on a thread of its own, gives it up on this one, and keeps of the environment
    /// only what a desktop program needs (no plugin, import, loader or driver paths). Nothing otherwise.
    /// Throws platform::Error when the thread cannot be made.
    static void adopt();

    /// Whether this process holds a set-group-ID identity on its own thread.
    static bool isHeld();

    /// `::connect` made from the thread that holds the group, so that the peer sees it; from the
    /// calling thread when the process holds none. Answers as `::connect` does (errno set on -1).
    static int connect(int socket, const sockaddr* address, socklen_t length);
};

} // namespace platform::xpc
