/*
 * Builds the root `qvinstaller` command's configuration, naming Install as its only subcommand and
 * describing it as a silent installer.
 */
#include "tool/QVInstallerMain.h"

#include "tool/Install.h"

namespace tool {

platform::cli::CommandConfiguration QVInstallerMain::configuration()
{
    platform::cli::CommandConfiguration configuration;
    configuration.commandName = "qvinstaller";
    configuration.abstract = "Silent installer tool for the Quorvel Tandril Installer.";
    configuration.subcommands = {platform::cli::command<Install>()};
    return configuration;
}

} // namespace tool
