#pragma once

#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/xpc/UniqueFd.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::xpc {

/// Accepts connections to a service: on the socket that socket activation passed for it, or on one it
/// makes itself. Each accepted peer is pinned at once and, when a requirement is set, must satisfy it
/// before the delegate even sees its connection.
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

    /// Starts accepting; throws platform::Error when the socket cannot be had.
    void resume();
    /// Stops accepting; accepted connections go on.
    void invalidate();

private:
    void acceptLoop();
    void accept();

    const std::string serviceName_;
    const ServiceDomain domain_;
    const std::filesystem::path socketPath_;

    std::mutex mutex_;
    std::weak_ptr<ListenerDelegate> delegate_;
    std::optional<std::string> requirement_;

    UniqueFd socket_;
    bool madeSocketFile_ = false;
    UniqueFd stop_;
    std::thread thread_;
};

} // namespace platform::xpc
