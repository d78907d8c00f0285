/*
 * Enables the hardened runtime, registers the core services and then the tool's own, parses the
 * command line from the root command and runs the chosen command. Any std::exception from these
 * steps becomes the process exit status.
 */
#include "qvinstaller/QVInstallerMain.h"
#include "qvinstaller/ToolRegistrations.h"

#include "core/CoreRegistrations.h"

#include "platform/cli/CommandParser.h"
#include "platform/cli/ExitStatus.h"
#include "platform/xpc/HardenedRuntime.h"

#include <cstdlib>
#include <exception>

int main(int argc, char* argv[])
{
    try {
        platform::xpc::enableHardenedRuntime();
        core::registerCoreServices();
        qvinstaller::registerToolServices();
        platform::cli::parseAsRoot<qvinstaller::QVInstallerMain>(argc, argv)->run();
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        return platform::cli::exitStatus(error);
    }
}
