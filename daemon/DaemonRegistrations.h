#pragma once

namespace qvdaemon {

/// Registers the daemon's services: the core's, "versionProvider" and "browserExtensionManager" (a new
/// manager on every resolution, so every connection has its own).
void registerDaemonServices();

} // namespace qvdaemon
