#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/xpc/ConnectionBudget.h"
#include "platform/xpc/ConnectionLimits.h"
#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/ServiceAddress.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::xpc {

/// Accepts connections to a service: on the socket that socket activation passed for it, or on one it
/// makes itself. Each accepted peer is pinned at once and, when a requirement is set, must satisfy it
/// before the delegate even sees its connection. What the peers may hold is bounded by its limits,
/// counted per user (a user namespace's peers against its owner); a peer beyond them is refused, and no
/// failure to accept ends the process.
class Listener {
public:
    /// A listener in the default domain: the system's for root, the user's otherwise. Throws
    /// platform::Error when the name has no socket address (see socketPath).
    explicit Listener(std::string machServiceName);
    Listener(std::string machServiceName, ServiceDomain domain);
    virtual ~Listener();

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    const std::string& serviceName() const { return serviceName_; }
    const std::filesystem::path& socketPath() const { return socketPath_; }

    /// Held weakly, as the platform holds it.
    void setDelegate(std::weak_ptr<ListenerDelegate> delegate);
    void setConnectionCodeSigningRequirement(std::string requirement);
    /// Before resume: the bounds of what connections may hold.
    void setConnectionLimits(ConnectionLimits limits);
    /// Before resume: every peer but root's must show `group` as its effective group when it connects,
    /// which the kernel grants only to a program installed set-group-ID to it and started cleanly (see
    /// ConnectionGate); any other peer is refused before it is verified.
    void setConnectionGroupRequirement(gid_t group);

    /// Starts accepting; throws platform::Error when the socket cannot be had.
    void resume();
    /// Stops accepting; accepted connections go on.
    void invalidate();

private:
    void acceptLoop();
    void accept();
    void refuse(int socket, const PeerDescription& peer, const platform::Error& reason,
                const std::weak_ptr<ListenerDelegate>& delegate);
    /// Waits on the stop event for `milliseconds`; true when the listener is to stop.
    bool stopRequested(int milliseconds);

    const std::string serviceName_;
    const ServiceDomain domain_;
    const std::filesystem::path socketPath_;

    std::mutex mutex_;
    std::weak_ptr<ListenerDelegate> delegate_;
    std::optional<std::string> requirement_;
    std::optional<gid_t> groupRequirement_;
    ConnectionLimits limits_;
    std::shared_ptr<ConnectionBudget> budget_;

    posix::UniqueFd socket_;
    bool madeSocketFile_ = false;
    posix::UniqueFd stop_;
    std::thread thread_;
};

} // namespace platform::xpc
