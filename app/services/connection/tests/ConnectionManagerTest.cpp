/*
 * Exercises the connection manager against the real daemon and against a daemon program started by
 * hand in one mode per test, each behind a root folder that QV_PLATFORM_ROOT points to. Each test
 * resolves a fresh manager from a reset container, awaits its tasks with testing::wait and reads
 * the progress stream with a timeout. Accepted connections are counted through the log the daemon
 * writes. The tests need root and are skipped otherwise.
 */
#include "app/services/connection/ConnectionManager.h"

#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/connection/ConnectionError.h"
#include "app/testsupport/TestApplication.h"

#include "DaemonTestRoot.h"
#include "TestPaths.h"

#include "platform/di/Container.h"
#include "platform/foundation/JsonDecoding.h"
#include "platform/testsupport/ListeningSocket.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace app {
namespace {

namespace fs = std::filesystem;
using core::QVInstallationOptions;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using qvdaemon::testing::ChildProcess;
using qvdaemon::testing::DaemonTestRoot;

// The one file a Chrome install leaves, relative to the library root.
const std::string chromeDescriptor =
    "Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json";

/// A platform root whose daemon is one of the misbehaving stand-ins, started by hand.
class FakeDaemonRoot {
public:
    // Copies the build's trusted anchors into Library/Security and makes a run folder for the
    // socket, both readable by others, before pointing the code under test at this folder.
    FakeDaemonRoot()
    {
        ::chmod(folder_.path().c_str(), 0755);
        fs::create_directories(folder_ / "Library/Security");
        fs::copy_file(qvdaemon::testing::buildFolder() / "codesign/QVTrustedAnchors.pem", folder_ / "Library/Security/QVTrustedAnchors.pem");
        fs::create_directories(folder_ / "run");
        ::chmod((folder_ / "run").c_str(), 0755);
        ::setenv("QV_PLATFORM_ROOT", folder_.path().c_str(), 1);
    }
    // The daemon is stopped and its socket removed before the variable is unset.
    ~FakeDaemonRoot()
    {
        stop();
        ::unsetenv("QV_PLATFORM_ROOT");
    }

    // program names an executable in the build's connection tests folder, mode is its one
    // argument, and its standard error goes to daemon.log.
    void start(const std::string& mode, const std::string& program = "qvapp_fake_daemon")
    {
        daemon_ = platform::testing::startListening(
            {(qvdaemon::testing::buildFolder() / "app/services/connection/tests" / program).string(), mode}, socket(),
            ChildProcess::Options{.errorFile = folder_ / "daemon.log"});
    }
    // Callable again after stopping: a missing daemon is skipped, and fs::remove does not throw
    // for an absent socket.
    void stop()
    {
        if (daemon_)
            daemon_->terminate();
        daemon_.reset();
        fs::remove(socket());
    }
    fs::path socket() const { return folder_ / "run/com.quorvel.QVInstallerApp.qvinstallerd.sock"; }
    // Counts every occurrence of "connection" in the log, so any other log text containing the
    // word would count too; two handshakes on two connections give 2.
    int connections() const
    {
        std::ifstream in(folder_ / "daemon.log");
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        int count = 0;
        for (auto at = text.find("connection"); at != std::string::npos; at = text.find("connection", at + 1))
            ++count;
        return count;
    }

private:
    platform::testing::TemporaryFolder folder_;
    std::unique_ptr<ChildProcess> daemon_;
};

class ConnectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the daemon's clients demand a root service behind a root-owned socket: run as root";
        testing::testApplication();
        // Resetting before registering gives each test a new manager with no connection left over
        // from an earlier test.
        platform::di::Container::shared().reset();
        registerAppServices();
        manager = platform::di::Container::shared().resolve(keys::connectionManager);
    }
    void TearDown() override
    {
        manager.reset();
        platform::di::Container::shared().reset();
    }

    // Returns the ConnectionError case of a failed connect; a success is recorded as a test
    // failure, and an error of any other type propagates out.
    ConnectionError::Case handshakeFailure()
    {
        try {
            testing::wait(manager->connect());
        } catch (const ConnectionError& error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "the handshake succeeded";
        return {};
    }

    /// The next progress message, or nothing when none came within `patience`.
    std::optional<InstallationProgressMessage> nextMessage(std::chrono::milliseconds patience = std::chrono::seconds(20))
    {
        // The timer cancels the wait after patience, so next returns empty instead of blocking the
        // test.
        const auto cancellation = Cancellation::make();
        QTimer::singleShot(patience, [cancellation] { cancellation->cancel(); });
        return testing::wait(manager->incomingMessages().next(cancellation));
    }

    std::shared_ptr<ConnectionManagerProtocol> manager;
};

TEST_F(ConnectionManagerTest, TheRealDaemonAnswersTheHandshakeInstallsAndRemoves)
{
    DaemonTestRoot root;
    EXPECT_EQ(testing::wait(manager->connect()).currentVersion, "1.0.0");
    // Two handshakes over the one connection, each completing once.
    EXPECT_EQ(testing::wait(manager->connect()).currentVersion, "1.0.0");

    // Firefox's message is yielded inside the queue job itself, while Chrome's comes from a reply
    // that re-enters the queue after that job, so Firefox comes first.
    testing::wait(manager->install(QVInstallationOptions::chrome | QVInstallationOptions::firefox));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{true, "org.mozilla.firefox"}));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{true, "com.google.Chrome"}));
    EXPECT_THAT(root.libraryFiles(), ElementsAre(chromeDescriptor));

    // Firefox's removal gets no answer and yields nothing; Chrome's removes its descriptor.
    testing::wait(manager->remove(QVInstallationOptions::chrome | QVInstallationOptions::firefox));
    // A handshake round trip is awaited after the removals before the descriptor is checked.
    testing::wait(manager->connect());
    EXPECT_TRUE(root.libraryFiles().empty());
    EXPECT_EQ(nextMessage(std::chrono::milliseconds(100)), std::nullopt);

    const std::string log = root.daemonLogText();
    // Equal first and last positions mean the attempt message appears at most once for all the
    // calls above.
    EXPECT_EQ(log.find("Received new connection attempt."), log.rfind("Received new connection attempt."));
}

TEST_F(ConnectionManagerTest, NoDaemonFailsTheHandshakeAndTheNextRequestConnectsAnew)
{
    FakeDaemonRoot root;
    // Nothing listens yet, so the handshake fails through the proxy's error handler; the install
    // after the daemon starts opens a new connection.
    EXPECT_EQ(handshakeFailure(), ConnectionError::Case::establishConnectionFailed);
    root.start("version:1.0.0");
    testing::wait(manager->install(QVInstallationOptions::edge));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{true, "com.microsoft.edgemac"}));
}

TEST_F(ConnectionManagerTest, AnEmptyHandshakeFailsAndDropsTheStillValidConnection)
{
    FakeDaemonRoot root;
    root.start("empty");
    EXPECT_EQ(handshakeFailure(), ConnectionError::Case::missingConfigurationObject);
    EXPECT_EQ(handshakeFailure(), ConnectionError::Case::missingConfigurationObject);
    // Each empty reply drops the connection, so the second handshake connects anew, giving two
    // connections.
    EXPECT_EQ(root.connections(), 2);
}

TEST_F(ConnectionManagerTest, AHandshakeThatDoesNotDecodeFailsWithTheDecodersError)
{
    FakeDaemonRoot root;
    root.start("garbage");
    // The decoder's exception type reaches the caller unchanged, and the failed decode drops the
    // connection, so install goes over a second one.
    EXPECT_THROW(testing::wait(manager->connect()), platform::DecodingError);
    testing::wait(manager->install(QVInstallationOptions::chrome));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{true, "com.google.Chrome"}));
    EXPECT_EQ(root.connections(), 2);
}

TEST_F(ConnectionManagerTest, ADaemonThatGoesAwayMidRunFailsEveryRequestInFlight)
{
    FakeDaemonRoot root;
    root.start("exit");
    testing::wait(manager->connect());
    testing::wait(manager->install(QVInstallationOptions::all));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{true, "org.mozilla.firefox"}));
    // The daemon exits at the first install, so both daemon-bound requests fail through their
    // proxy's error handler in no fixed order.
    std::vector<InstallationProgressMessage> failures{*nextMessage(), *nextMessage()};
    EXPECT_THAT(failures, ::testing::UnorderedElementsAre(InstallationProgressMessage{false, "com.google.Chrome"},
                                                          InstallationProgressMessage{false, "com.microsoft.edgemac"}));
}

TEST_F(ConnectionManagerTest, ARequestNeverAnsweredFailsOnceTheDaemonIsGone)
{
    FakeDaemonRoot root;
    root.start("silent");
    testing::wait(manager->install(QVInstallationOptions::chrome));
    // A silent daemon leaves the request pending; only stopping the daemon turns it into a failure
    // message.
    EXPECT_EQ(nextMessage(std::chrono::milliseconds(200)), std::nullopt);
    root.stop();
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{false, "com.google.Chrome"}));
}

TEST_F(ConnectionManagerTest, ADaemonNotSignedAsTheDaemonIsRefused)
{
    FakeDaemonRoot root;
    root.start("version:1.0.0", "qvapp_fake_daemon_other_identifier");
    // A daemon built under another identifier is refused, so the handshake fails as if nothing
    // listened, and install's request fails through its proxy.
    EXPECT_EQ(handshakeFailure(), ConnectionError::Case::establishConnectionFailed);
    testing::wait(manager->install(QVInstallationOptions::chrome));
    EXPECT_EQ(nextMessage(), (InstallationProgressMessage{false, "com.google.Chrome"}));
}

TEST_F(ConnectionManagerTest, DroppingTheConnectionReachesTheDaemonRunningNow)
{
    FakeDaemonRoot root;
    root.start("version:0.9.0");
    EXPECT_EQ(testing::wait(manager->connect()).currentVersion, "0.9.0");
    // A blessing replaces the daemon; the old connection must not be used for the requests.
    root.stop();
    root.start("version:1.0.0");
    // The drop makes the next connect open a new connection, which reaches the daemon started
    // second.
    testing::wait(manager->dropConnection());
    EXPECT_EQ(testing::wait(manager->connect()).currentVersion, "1.0.0");
}

TEST_F(ConnectionManagerTest, EveryHolderHasItsOwnManager)
{
    // A second resolve gives a different manager, so the container builds one per holder.
    EXPECT_NE(platform::di::Container::shared().resolve(keys::connectionManager), manager);
}

} // namespace
} // namespace app
