#pragma once

#include "platform/xpc/AcceptedPeer.h"
#include "platform/xpc/ConnectionBudget.h"
#include "platform/xpc/ConnectionEnd.h"
#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/PeerAdmission.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform::xpc {

class Connection;

/// The end a listener accepted: its peer is admitted (verified, then offered to the delegate) before
/// anything passes, welcomed when the connection is resumed, and checked before the messages of each
/// read. It holds a place in the listener's budget while it lives, charges the bytes it buffers to it,
/// and refuses a peer that stays silent or leaves a frame unfinished too long.
class ServiceEnd final : public ConnectionEnd {
public:
    /// `peer` without its socket, which the connection's channel holds.
    ServiceEnd(Connection& connection, AcceptedPeer peer, std::weak_ptr<ListenerDelegate> delegate);
    ~ServiceEnd() override;

    /// On the queue, first: the listener's requirement, then the delegate's decision.
    void admit(const std::optional<std::string>& listenerRequirement);

    void resumed(bool messagesWait) override;
    /// Its channel is linked from the start: nothing waits for a link.
    void linkWanted() override {}
    ssize_t receive(std::uint8_t* buffer, std::size_t size) override;
    bool received() override;
    bool mayHandle() override;
    void readHandled() override;
    /// Only a service sends a welcome.
    bool welcomed() override { return false; }
    void streamEnded() override;
    void unlinked() override;

private:
    void link();
    /// Tells the peer why it is refused, reports it to the listener's delegate and ends the connection.
    void refuse(const platform::Error& error);
    /// Charges the buffered bytes and keeps the deadlines.
    void keepBuffered();
    void awaitDeadline(std::chrono::steady_clock::time_point deadline);
    void deadlinePassed();
    /// Gives the connection's place in the budget back, once.
    void releasePlace();

    Connection& connection_;
    PeerAdmission admission_;
    const std::weak_ptr<ListenerDelegate> delegate_;
    const std::shared_ptr<ConnectionBudget> budget_;
    const uid_t account_;
    std::atomic<bool> placeReleased_{false};

    // Touched on the queue only.
    std::size_t bufferedCharge_ = 0;
    std::optional<std::chrono::steady_clock::time_point> partialFrameSince_;
    std::chrono::steady_clock::time_point lastActivity_;
    bool awaitingDeadline_ = false;
};

} // namespace platform::xpc
