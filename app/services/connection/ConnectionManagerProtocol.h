#pragma once

#include "app/services/concurrency/AsyncStream.h"
#include "app/services/connection/InstallationProgressMessage.h"

#include "core/QVInstallationOptions.h"
#include "daemon/interface/QVInstallerDaemonConfiguration.h"

#include <QCoro/QCoroTask>

namespace app {

/// The application's client of the privileged daemon. Its operations run one at a time on its own
/// queue; callers await them from the main thread.
class ConnectionManagerProtocol {
public:
    virtual ~ConnectionManagerProtocol() = default;

    /// The outcome of every browser of `install`, in arrival order; buffered without bound, never finished.
    virtual const AsyncStream<InstallationProgressMessage>& incomingMessages() const = 0;
    /// The version handshake. Throws `ConnectionError` or the decoder's error; after a failure the
    /// next operation opens a new connection.
    virtual QCoro::Task<qvdaemon::QVInstallerDaemonConfiguration> connect() = 0;
    /// Sends one install request per selected Chrome or Edge option and reports Firefox as done at
    /// once; returns without waiting for replies. Throws `ConnectionError` when no connection can be opened.
    virtual QCoro::Task<> install(core::QVInstallationOptions options) = 0;
    /// Sends one removal request per selected option; replies are only logged. Throws as `install`.
    virtual QCoro::Task<> remove(core::QVInstallationOptions options) = 0;
    /// Ends the current connection, so that the next operation reaches the daemon that runs now,
    /// such as one just blessed in place of an older one.
    virtual QCoro::Task<> dropConnection() = 0;
};

} // namespace app
