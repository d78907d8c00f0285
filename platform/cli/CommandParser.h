#pragma once

#include "platform/cli/CommandDescriptor.h"
#include "platform/cli/CommandNode.h"
#include "platform/cli/ParsableCommand.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::cli {

/// Reads a command line against a root command and its subcommands, with CLI11 doing the reading.
///
/// Beyond the commands' own arguments it offers -h/--help on every command, --version where a version
/// is set, a `help` subcommand on a root that has subcommands (`help`, `help <subcommand>`), and
/// `--generate-completion-script bash|zsh|fish` on the root.
class CommandParser {
public:
    explicit CommandParser(const CommandDescriptor& root) : root_(root) {}

    /// The selected command, made from what was read. Throws CleanExit for help, a version or a
    /// completion script (and for a selected command without a run of its own, whose help it shows),
    /// and UsageError for a command line it rejects.
    std::unique_ptr<ParsableCommand> parse(const std::vector<std::string>& arguments) const;

    const CommandNode& root() const { return root_; }

private:
    CommandNode root_;
};

/// Parses the process's arguments (without the program name) as the root command T.
template <class T>
std::unique_ptr<ParsableCommand> parseAsRoot(int argc, const char* const argv[])
{
    return CommandParser(command<T>()).parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

} // namespace platform::cli
