#pragma once

#include "app/services/concurrency/Completion.h"
#include "app/services/connection/ConnectionManagerProtocol.h"

#include "daemon/interface/VersionProviderProtocol.h"
#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Injected.h"
#include "platform/xpc/RemoteObjectProxy.h"
#include "security/QVSAXPCConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::xpc {
class SerialQueue;
}

namespace app {

/// Talks to the daemon over one privileged connection that demands the daemon's signature. An actor:
/// its state is touched only on its own serial queue, onto which the connection's replies and
/// handlers are posted. Every holder has its own manager, connection and stream.
class ConnectionManager final : public ConnectionManagerProtocol, public std::enable_shared_from_this<ConnectionManager> {
public:
    static constexpr const char* machServiceName = "com.quorvel.QVInstallerApp.qvinstallerd";

    ConnectionManager();
    ~ConnectionManager() override;

    const AsyncStream<InstallationProgressMessage>& incomingMessages() const override { return forwardMessage_; }
    QCoro::Task<qvdaemon::QVInstallerDaemonConfiguration> connect() override;
    QCoro::Task<> install(core::QVInstallationOptions options) override;
    QCoro::Task<> remove(core::QVInstallationOptions options) override;
    QCoro::Task<> dropConnection() override;

private:
    using Handshake = Completion<qvdaemon::QVInstallerDaemonConfiguration>;
    struct WaitingHandshake {
        std::uint64_t generation;
        Handshake handshake;
    };

    /// Runs `job` on the queue and resumes the caller with its end, or with what it threw.
    QCoro::Task<> onQueue(std::function<void()> job);

    // On the queue only.
    void openConnection();
    void ensureProxy();
    void startHandshake(const Handshake& handshake);
    void finishHandshake(std::uint64_t generation, const Handshake& handshake, const platform::xpc::Arguments& reply);
    void failHandshake(std::uint64_t generation, const Handshake& handshake, std::exception_ptr failure);
    void failWaitingHandshakes(std::uint64_t generation);
    void sendInstall(const std::string& bundleIdentifier);
    void sendRemoval(const std::string& bundleIdentifier);
    /// A proxy of the current connection whose failed messages also run `onFailure` on the queue.
    platform::xpc::RemoteObjectProxy proxyFor(std::function<void(const platform::Error&)> onFailure);
    void clearProxy(std::uint64_t generation);
    void yield(InstallationProgressMessage message);

    /// Posts `job` onto the queue if the manager still exists.
    static void enter(const std::weak_ptr<ConnectionManager>& manager, std::function<void(ConnectionManager&)> job);

    platform::di::Injected<qvdaemon::VersionProviderProtocol> versionProvider_{qvdaemon::keys::versionProvider};
    const std::shared_ptr<platform::xpc::SerialQueue> queue_;
    AsyncStream<InstallationProgressMessage> forwardMessage_;

    // On the queue only.
    std::shared_ptr<platform::xpc::RemoteObjectProxy> qvinstallerdProxy_;
    std::shared_ptr<security::QVSAXPCConnection> connection_;
    std::uint64_t generation_ = 0;
    std::vector<WaitingHandshake> waitingHandshakes_;
};

} // namespace app
