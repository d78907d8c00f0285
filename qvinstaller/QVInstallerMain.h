#pragma once

#include "platform/cli/CommandConfiguration.h"

namespace qvinstaller {

/// The root command `qvinstaller`. It has no run of its own: alone, it shows its help.
struct QVInstallerMain {
    static platform::cli::CommandConfiguration configuration();
};

} // namespace qvinstaller
