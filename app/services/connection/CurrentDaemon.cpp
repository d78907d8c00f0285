/*
 * Decides whether the running daemon must be replaced. A handshake that reports the application's
 * own version ends the check; any other version or any handshake error leads to a blessing off the
 * main thread and then a dropped connection, so later operations connect to the daemon just
 * blessed.
 */
#include "app/services/connection/CurrentDaemon.h"

#include "app/services/AppLogger.h"
#include "app/services/concurrency/Background.h"

#include <optional>

namespace app {

namespace {

// Turns a captured exception into log text; anything not derived from std::exception reads as
// "unknown error".
std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

QCoro::Task<> ensureCurrentDaemon(std::shared_ptr<ConnectionManagerProtocol> connectionManager,
                                  std::shared_ptr<JobManagerProtocol> jobManager,
                                  std::shared_ptr<qvdaemon::VersionProviderProtocol> versionProvider)
{
    std::optional<qvdaemon::QVInstallerDaemonConfiguration> configuration;
    std::exception_ptr failure;
    try {
        auto handshake = connectionManager->connect();
        configuration = co_await handshake;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string ownVersion = versionProvider->currentVersion();
    if (configuration && configuration->currentVersion == ownVersion)
        co_return;

    const std::string outcome = configuration ? "QVInstallerDaemonConfiguration(currentVersion: \"" + configuration->currentVersion + "\")"
                                              : describe(failure);
    logger().notice("Need to bless daemon... [%{public}s vs %{public}s]", {outcome, ownVersion});
    auto blessing = runInBackground([jobManager] { jobManager->blessJob(daemonLabel); });
    co_await blessing;
    // The connection is dropped only after blessing has finished; a blessing that throws skips the
    // drop and ends the task with that error.
    auto dropping = connectionManager->dropConnection();
    co_await dropping;
}

} // namespace app
