#pragma once

#include "platform/cli/CommandDescriptor.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::cli {

/// How a command presents itself on the command line.
struct CommandConfiguration {
    /// Empty: derived from the type name ("InstallOptions" -> "install-options").
    std::string commandName;
    /// One line, shown at the top of the command's help and beside it in its parent's list.
    std::string abstract;
    /// None: generated from the arguments. Empty: the help shows no usage line.
    std::optional<std::string> usage;
    std::string discussion;
    /// Empty: the command has no --version flag.
    std::string version;
    /// False hides the command from its parent's help and from completion scripts.
    bool shouldDisplay = true;
    std::vector<CommandDescriptor> subcommands;
};

} // namespace platform::cli
