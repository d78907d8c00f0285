#include "daemon/DaemonRegistrations.h"
#include "daemon/HelperTool.h"
#include "daemon/TerminationSignals.h"

#include "platform/cli/CommandParser.h"
#include "platform/cli/ExitStatus.h"
#include "platform/log/Logging.h"
#include "platform/xpc/HardenedRuntime.h"

#include <exception>

int main(int argc, char* argv[])
{
    qvdaemon::TerminationSignals::block();
    // Its standard error is a log file or the service manager's, never a user's terminal: where there
    // is no journal it keeps every line, so that who was served or refused stays on record.
    platform::log::Logging::setStandardErrorLevel(platform::log::Level::debug);
    try {
        platform::xpc::enableHardenedRuntime();
        qvdaemon::registerDaemonServices();
        platform::cli::parseAsRoot<qvdaemon::HelperTool>(argc, argv)->run();
        return 0;
    } catch (const std::exception& error) {
        return platform::cli::exitStatus(error);
    }
}
