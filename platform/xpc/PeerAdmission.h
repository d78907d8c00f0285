#pragma once

#include "platform/foundation/Error.h"
#include "platform/xpc/HardenedRuntimeCheck.h"
#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/PinnedProcess.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::xpc {

/// Decides whether a service hears the peer of one accepted connection: the peer's code against each
/// requirement, that it sent nothing before it was admitted, that each read comes from the pinned
/// process, and, before the messages of each read, that the process is still the one verified. Each
/// check answers the error to refuse the peer with, or nothing when it passes.
class PeerAdmission {
public:
    /// What one read brought: the count as recv answers it, or the refusal of a foreign sender.
    struct Received {
        ssize_t count = 0;
        std::optional<platform::Error> refusal;
    };

    /// `process` is the peer pinned when it was accepted (nothing when it could not be), `pid` and
    /// `uid` what the socket said of it; refusals are reported to `delegate`.
    PeerAdmission(std::optional<PinnedProcess> process, pid_t pid, uid_t uid, std::weak_ptr<ListenerDelegate> delegate);

    /// The peer's code must satisfy `requirement`, and its runtime pass the hardened-runtime checks.
    std::optional<platform::Error> verify(const std::string& requirement);
    /// When the connection is resumed: the connection's own requirement, unless the peer passed it
    /// already, and no byte waiting on `socket` from a verified peer, since it may have been written
    /// before the pinned process exec'd the verified image.
    std::optional<platform::Error> admitLink(int socket, const std::optional<std::string>& requirement);

    /// Reads what `socket` holds; from a verified peer, only bytes the pinned process sent.
    Received receive(int socket, std::uint8_t* buffer, std::size_t size);
    /// Once per read, before its first message: a verified process still runs its executable, is not
    /// traced and maps no new untrusted code. Everything the read holds was sent before this check.
    std::optional<platform::Error> checkBeforeMessages();
    /// A read arrived: its messages wait for checkBeforeMessages.
    void readArrived() { checkedSinceRead_ = false; }

    /// Reports the refusal to the delegate; answers the frame that tells the peer why.
    std::vector<std::uint8_t> refuse(const platform::Error& error) const;
    /// The same for a peer refused before its connection was made.
    static std::vector<std::uint8_t> refusal(const std::weak_ptr<ListenerDelegate>& delegate, const PeerDescription& peer,
                                             const platform::Error& error);

private:
    const std::optional<PinnedProcess> process_;
    const pid_t pid_;
    const uid_t uid_;
    const std::weak_ptr<ListenerDelegate> delegate_;
    std::optional<std::string> verifiedRequirement_;
    HardenedRuntimeCheck runtimeCheck_;
    bool checkedSinceRead_ = false;
};

} // namespace platform::xpc
