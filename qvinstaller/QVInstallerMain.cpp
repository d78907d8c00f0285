/*
 * Builds the root command's configuration: its name, the one-line abstract that opens its help,
 * and install as its only subcommand.
 */
#include "qvinstaller/QVInstallerMain.h"

#include "qvinstaller/Install.h"

namespace qvinstaller {

platform::cli::CommandConfiguration QVInstallerMain::configuration()
{
    platform::cli::CommandConfiguration configuration;
    configuration.commandName = "qvinstaller";
    configuration.abstract = "Silent installer tool for the Quorvel Tandril Installer.";
    configuration.subcommands = {platform::cli::command<Install>()};
    return configuration;
}

} // namespace qvinstaller
