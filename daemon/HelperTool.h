#pragma once

#include "platform/cli/CommandConfiguration.h"
#include "platform/cli/ParsableCommand.h"

namespace qvdaemon {

/// The daemon's root command: no arguments; it serves the installer application until the service
/// manager ends it.
class HelperTool final : public platform::cli::ParsableCommand {
public:
    class Executor;
    class ListenerDelegate;

    /// The Mach service the daemon listens on: also its label, bundle and signing identifier.
    static constexpr const char* machServiceName = "com.quorvel.QVInstallerApp.qvinstallerd";

    static platform::cli::CommandConfiguration configuration();

    /// Listens until the process is ended; it has no exit of its own.
    void run() override;
};

} // namespace qvdaemon
