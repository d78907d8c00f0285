#pragma once

#include "platform/xpc/Frame.h"
#include "platform/xpc/Interface.h"

namespace platform::xpc {

/// Carries one connection for a process that may not reach the service itself, as a program that holds
/// what the service asks of its peers does for the process that started it. Towards the service go only
/// the calls the interface declares, each checked against its declaration and written anew; what the
/// service sends goes back frame by frame. Nothing of the link is read before the service's welcome has
/// passed, so that nothing reaches the service before it admitted this process.
class FrameRelay {
public:
    /// Both descriptors are connected stream sockets, owned by the caller.
    FrameRelay(int link, int service, const Interface& interface) : link_(link), service_(service), interface_(interface) {}

    /// Relays until either side ends its stream or breaks the protocol; answers true when a side ended
    /// cleanly (between frames), false for a protocol fault or a failed read or write. The caller then
    /// closes both, which ends the other side too.
    bool run();

private:
    /// Whether `frame`, read from the link, is a call the service is declared to take.
    bool isDeclaredCall(const Frame& frame) const;

    int link_;
    int service_;
    const Interface& interface_;
};

} // namespace platform::xpc
