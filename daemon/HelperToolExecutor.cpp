#include "daemon/HelperToolExecutor.h"

#include "daemon/DaemonLogger.h"
#include "daemon/ReplyError.h"
#include "daemon/interface/QVInstallerDaemonConfiguration.h"
#include "daemon/interface/VersionProvider.h"

#include "core/FileSystemDomain.h"
#include "core/QVBrowser.h"

#include "platform/log/LineBatch.h"

#include <mutex>

namespace qvdaemon {

namespace {
/// The encoder's failure as the platform reports an unencodable value.
constexpr const char* cocoaErrorDomain = "NSCocoaErrorDomain";
constexpr long coderInvalidValueCode = 4866;

/// The descriptors are machine-wide and every connection's executor acts on them. The core replaces a
/// descriptor in steps (look, remove, write), so requests of two connections must not interleave: an
/// install would otherwise fail on the file that another connection removed under it.
std::mutex descriptorOperations;
} // namespace

void HelperTool::Executor::establishConnectionWithConfigurationReply(ConfigurationReply reply)
{
    std::string encoded;
    try {
        encoded = QVInstallerDaemonConfiguration{VersionProvider().currentVersion()}.encoded();
    } catch (const std::exception& failure) {
        daemonLogger().error("Failed to encode object! [%{public}@]",
                             {platform::Error(cocoaErrorDomain, coderInvalidValueCode, failure.what())});
        reply(std::nullopt);
        return;
    }
    reply(std::vector<std::uint8_t>(encoded.begin(), encoded.end()));
}

void HelperTool::Executor::installOptionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply)
{
    // The request's lines reach the journal together, once the peer has its answer.
    const platform::log::LineBatch lines;
    daemonLogger().notice("Received instructions to install the following browser: %{public}s", {bundleIdentifier});
    act(Operation::install, bundleIdentifier, reply);
}

void HelperTool::Executor::removeExtensionInSystemDomain(const std::string& bundleIdentifier, ProgressReply reply)
{
    const platform::log::LineBatch lines;
    daemonLogger().notice("Received instructions to remove the extension from the following browser: %{public}s",
                          {bundleIdentifier});
    act(Operation::remove, bundleIdentifier, reply);
}

void HelperTool::Executor::act(Operation operation, const std::string& bundleIdentifier, const ProgressReply& reply)
{
    const auto browser = core::QVBrowser::fromBundleIdentifier(bundleIdentifier);
    const auto installation = browser.extensionInstallation();
    if (!installation) {
        // The application never asks for these: Firefox and Safari are handed off in its own process.
        daemonLogger().debug("Won't act on nil config for '%{public}s'.", {browser.bundleIdentifier()});
        return;
    }
    daemonLogger().debug("Acting on config for '%{public}s'.", {browser.bundleIdentifier()});

    try {
        const std::lock_guard lock(descriptorOperations);
        if (operation == Operation::install)
            extensionManager_->install(*installation, core::localDomain);
        else
            extensionManager_->remove(*installation, core::localDomain);
    } catch (...) {
        const platform::Error error = replyError(std::current_exception());
        daemonLogger().error(operation == Operation::install ? "Failed to install extension! [%@]"
                                                             : "Failed to remove extension! [%@]",
                             {error});
        reply(browser.bundleIdentifier(), error);
        return;
    }

    if (operation == Operation::install)
        daemonLogger().debug("Replying success for %{public}s", {browser.bundleIdentifier()});
    reply(browser.bundleIdentifier(), std::nullopt);
    daemonLogger().notice("Helper tool completed operation successfully.");
}

} // namespace qvdaemon
