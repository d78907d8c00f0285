#pragma once

#include "app/services/JobManagerProtocol.h"
#include "app/services/connection/ConnectionManagerProtocol.h"

#include "daemon/interface/VersionProviderProtocol.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace app {

/// The daemon's launchd label, which blessing installs it under.
inline constexpr const char* daemonLabel = "com.quorvel.QVInstallerApp.qvinstallerd";

/// Makes sure the daemon the manager talks to is the one this application ships: the version
/// handshake, and when it fails or reports another version, blessing (off the main thread, since
/// it waits for the password prompt) and a new connection to the daemon just blessed. The handshake
/// is not repeated. Throws the job manager's error.
QCoro::Task<> ensureCurrentDaemon(std::shared_ptr<ConnectionManagerProtocol> connectionManager,
                                  std::shared_ptr<JobManagerProtocol> jobManager,
                                  std::shared_ptr<qvdaemon::VersionProviderProtocol> versionProvider);

} // namespace app
