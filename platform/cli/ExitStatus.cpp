/*
 * Maps the exception that ended a run to an exit status and prints what that exception carries to
 * the matching stream.
 */
#include "platform/cli/ExitStatus.h"

#include "platform/cli/CleanExit.h"
#include "platform/cli/ExitCode.h"
#include "platform/cli/UsageError.h"

#include <cstdlib>
#include <sysexits.h>

namespace platform::cli {

// Keeps the header's plain 64 equal to the system's EX_USAGE.
static_assert(usageErrorStatus == EX_USAGE);

int exitStatus(const std::exception& error, std::ostream& out, std::ostream& err)
{
    // Types are tested in turn; an exception of none of them gets the generic message and
    // EXIT_FAILURE.
    if (const auto* exitCode = dynamic_cast<const ExitCode*>(&error))
        return exitCode->status();
    if (const auto* cleanExit = dynamic_cast<const CleanExit*>(&error)) {
        out << cleanExit->output() << std::flush;
        return EXIT_SUCCESS;
    }
    if (const auto* usageError = dynamic_cast<const UsageError*>(&error)) {
        err << usageError->text() << std::flush;
        return usageErrorStatus;
    }
    err << "Error: " << error.what() << std::endl;
    return EXIT_FAILURE;
}

} // namespace platform::cli
