#pragma once

namespace platform::cli {

/// A command that the parser makes from a command line and then runs.
class ParsableCommand {
public:
    virtual ~ParsableCommand() = default;

    /// Does the command's work; throws ExitCode to end the process with a status of its own choice.
    virtual void run() = 0;
};

} // namespace platform::cli
