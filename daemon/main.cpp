#include "daemon/DaemonRegistrations.h"
#include "daemon/HelperTool.h"

#include "platform/cli/CommandParser.h"
#include "platform/cli/ExitStatus.h"
#include "platform/xpc/HardenedRuntime.h"

#include <exception>

int main(int argc, char* argv[])
{
    try {
        platform::xpc::enableHardenedRuntime();
        qvdaemon::registerDaemonServices();
        platform::cli::parseAsRoot<qvdaemon::HelperTool>(argc, argv)->run();
        return 0;
    } catch (const std::exception& error) {
        return platform::cli::exitStatus(error);
    }
}
