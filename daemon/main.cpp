#include "daemon/DaemonRegistrations.h"
#include "daemon/HelperTool.h"

#include "platform/cli/CommandParser.h"
#include "platform/cli/ExitStatus.h"

#include <exception>

int main(int argc, char* argv[])
{
    try {
        qvdaemon::registerDaemonServices();
        platform::cli::parseAsRoot<qvdaemon::HelperTool>(argc, argv)->run();
        return 0;
    } catch (const std::exception& error) {
        return platform::cli::exitStatus(error);
    }
}
