/*
 * Implements an install command. declareArguments registers an all-users flag and repeatable
 * enumerated options, and the constructor reads them back with repeats removed. run installs each
 * option in order into the local or user domain. The first exception stops the loop, is reported
 * by reportFailure, and leaves as an ExitCode carrying EXIT_FAILURE; only when every option
 * installs is the green success line printed.
 */
#include "qvinstaller/Install.h"

#include "core/FileSystemDomain.h"
#include "core/QVBrowserExtensionManager.h"

#include "platform/cli/Arguments.h"
#include "platform/cli/ExitCode.h"
#include "platform/cli/ParsedValues.h"
#include "platform/foundation/Error.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace qvinstaller {

namespace {

// ANSI color sequences for the success and failure lines; reset restores the default color.
constexpr const char* green = "\x1b[0;32m";
constexpr const char* red = "\x1b[0;31m";
constexpr const char* reset = "\x1b[0;0m";

void printLine(const std::string& text)
{
    std::cout << text << '\n';
}

// Joins the raw values with ", ", so two options give "a, b" and no options give an empty string.
std::string optionList(const std::vector<InstallationOptionFlag>& options)
{
    std::string list;
    for (const InstallationOptionFlag option : options)
        list += (list.empty() ? "" : ", ") + std::string(rawValue(option));
    return list;
}

// Keeps the first occurrence of each option in its original order, so A, B, A becomes A, B and
// each option is installed once.
std::vector<InstallationOptionFlag> withoutRepeats(const std::vector<InstallationOptionFlag>& options)
{
    std::vector<InstallationOptionFlag> unique;
    for (const InstallationOptionFlag option : options) {
        if (std::ranges::find(unique, option) == unique.end())
            unique.push_back(option);
    }
    return unique;
}

bool isFileCreationError(const std::exception& error)
{
    // Only the manager's own error with the fileCreationError case counts; any other exception
    // type gives false.
    const auto* managerError = dynamic_cast<const core::QVBrowserExtensionManager::Error*>(&error);
    return managerError && managerError->errorCase() == core::QVBrowserExtensionManager::Error::Case::fileCreationError;
}

} // namespace

platform::cli::CommandConfiguration Install::configuration()
{
    platform::cli::CommandConfiguration configuration;
    configuration.abstract = "Install Quorvel applications and extensions in the background.";
    return configuration;
}

void Install::declareArguments(platform::cli::Arguments& arguments)
{
    arguments.flag("installForAllUsers", {.shortName = 'g'},
                   "Perform installation for all users. If this flag is specified, the tool must be run with admin "
                   "privileges.\n(By default, the specified items are only installed for the current user.)\n");
    arguments.enumerableFlags<InstallationOptionFlag>(
        "options", "The options to install. Currently, the following options are supported:\n"
                   "  - Google Chrome browser extension (--chrome)\n"
                   "  - Microsoft Edge browser extension (--edge)\n"
                   "\n"
                   "You are allowed to specify multiple options for a single run.\n");
}

Install::Install(const platform::cli::ParsedValues& values)
    : installForAllUsers_(values.flag("installForAllUsers")),
      options_(withoutRepeats(values.enumerableFlags<InstallationOptionFlag>("options")))
{
}

const platform::log::Logger& Install::logger()
{
    // Built once on first use as a function-local static, and shared by every later call.
    static const platform::log::Logger instance("com.quorvel.QVInstallerApp", "qvinstaller");
    return instance;
}

void Install::run()
{
    logger().info("Tool invoked with the following options: %{public}s", {optionList(options_)});
    // All-users installs target the local domain; otherwise the user's domain is used.
    const core::FileSystemDomain domain = installForAllUsers_ ? core::localDomain : core::userDomain;
    try {
        for (const InstallationOptionFlag option : options_) {
            // The installation is built before the progress line is printed, so an option whose
            // installation fails to build prints no progress line.
            const auto installation = makeInstallation(option);
            printLine("Installing configuration for " + std::string(rawValue(option)) + "...");
            extensionInstaller_->install(*installation, domain);
        }
    } catch (const std::exception& error) {
        // The one failure the tool explains itself; the exit status carries the rest.
        reportFailure(error);
        // The original exception does not leave run; only the exit status carries the failure
        // onward.
        throw platform::cli::ExitCode(EXIT_FAILURE);
    }
    printLine(std::string(green) + "Installation successful!" + reset);
}

void Install::reportFailure(const std::exception& error) const
{
    // Only a failed write in the machine's folder by someone other than root is a matter of rights;
    // the user id is not looked at before anything failed.
    if (installForAllUsers_ && isFileCreationError(error) && ::geteuid() != 0) {
        logger().error("No permissions to perform global installation!");
        printLine(std::string(red) + "No permissions to perform installation for all users! Global installation "
                                     "must be performed as root." + reset);
        return;
    }
    // Platform errors show their description; any other exception shows what().
    const auto* platformError = dynamic_cast<const platform::Error*>(&error);
    const std::string text = platformError ? platformError->description() : error.what();
    logger().error("Failed to install extension! [%{public}@]",
                   {platformError ? platform::log::Argument(*platformError) : platform::log::Argument(error)});
    printLine(std::string(red) + "Installation failed! [" + text + "]" + reset);
}

} // namespace qvinstaller
