#pragma once

#include "platform/cli/CommandConfiguration.h"

namespace tool {

/// The root command `qvinstaller`. It has no run of its own: alone, it shows its help.
struct QVInstallerMain {
    static platform::cli::CommandConfiguration configuration();
};

} // namespace tool
