#pragma once

#include "qvinstaller/InstallationOptionFlag.h"

#include "core/QVBrowserExtensionManaging.h"

#include "platform/cli/CommandConfiguration.h"
#include "platform/cli/ParsableCommand.h"
#include "platform/di/Injected.h"
#include "platform/log/Logger.h"
#include "qvinstaller/ToolServiceKeys.h"

#include <exception>
#include <vector>

namespace qvinstaller {

/// `qvinstaller install [-g] [--chrome] [--edge]`: writes the requested descriptors, for the current
/// user or, with -g, for all users, and stops at the first failure with status 1.
class Install final : public platform::cli::ParsableCommand {
public:
    static platform::cli::CommandConfiguration configuration();
    static void declareArguments(platform::cli::Arguments& arguments);

    explicit Install(const platform::cli::ParsedValues& values);

    void run() override;

    static const platform::log::Logger& logger();

private:
    void reportFailure(const std::exception& error) const;

    bool installForAllUsers_;
    /// In command-line order; an option given twice is kept once, at its first place.
    std::vector<InstallationOptionFlag> options_;
    platform::di::Injected<core::QVBrowserExtensionManaging> extensionInstaller_{keys::browserExtensionInstaller};
};

} // namespace qvinstaller
