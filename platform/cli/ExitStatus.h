#pragma once

#include <exception>
#include <iostream>

namespace platform::cli {

/// The status for a command line the parser rejects (EX_USAGE).
inline constexpr int usageErrorStatus = 64;

/// Ends a run that threw: prints what the error calls for and gives the process's exit status.
/// ExitCode prints nothing and gives its status; CleanExit prints its text to `out` and gives 0;
/// UsageError prints its text to `err` and gives 64; any other error prints "Error: " and its
/// message to `err` and gives 1.
int exitStatus(const std::exception& error, std::ostream& out = std::cout, std::ostream& err = std::cerr);

} // namespace platform::cli
