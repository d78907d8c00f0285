/*
 * Checks the application service registrations through the shared dependency container. Each test
 * resets the container, registers the app services again and resolves services by key. The tests
 * confirm that some keys give a fresh instance on each resolve, that the application object is
 * built through the container's main-thread runner, and that terminating quits a running Qt event
 * loop. The workspace tests run against an XDG fixture that writes desktop entries into its own
 * directories, so lookups and launches see only the entries each test writes.
 */
#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/ApplicationProtocol.h"
#include "app/services/BrowserInstallationDetectorProtocol.h"
#include "app/services/DefaultBrowserDetectorProtocol.h"
#include "app/services/FirefoxInstallationHandlerProtocol.h"
#include "app/services/WorkspaceProtocol.h"
#include "app/testsupport/TestApplication.h"
#include "core/CoreServiceKeys.h"

#include "core/FileManagerProtocol.h"
#include "core/QVBrowserExtensionManaging.h"
#include "daemon/interface/VersionProviderProtocol.h"
#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Container.h"
#include "platform/workspace/WorkspaceError.h"
#include "platform/workspace/tests/XdgFixture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>

namespace app {
namespace {

using platform::di::Container;

class ApplicationServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application object must exist before services that use it are resolved, so it is
        // made first.
        testing::testApplication();
        // Reset before registering so registrations from an earlier test cannot leak in; TearDown
        // resets again so the next test also starts empty.
        Container::shared().reset();
        registerAppServices();
    }
    void TearDown() override { Container::shared().reset(); }

    std::shared_ptr<WorkspaceProtocol> workspace() { return Container::shared().resolve(keys::workspace); }

    platform::workspace::testing::XdgFixture xdg;
};

// For each key compared with EXPECT_NE, two resolutions must give different pointers, so those
// services are not cached. The workspace, application and file manager are only checked to resolve
// to something. The analytics keys are only checked to be registered, without resolving them.
TEST_F(ApplicationServicesTest, EveryServiceResolvesAnewUnderItsKey)
{
    auto& container = Container::shared();
    EXPECT_NE(container.resolve(core::keys::browserExtensionManager),
              container.resolve(core::keys::browserExtensionManager));
    EXPECT_NE(container.resolve(keys::browserInstallationDetector),
              container.resolve(keys::browserInstallationDetector));
    EXPECT_NE(container.resolve(keys::defaultBrowserDetector),
              container.resolve(keys::defaultBrowserDetector));
    EXPECT_NE(container.resolve(keys::firefoxInstallationHandler),
              container.resolve(keys::firefoxInstallationHandler));
    EXPECT_TRUE(container.resolve(keys::workspace));
    EXPECT_TRUE(container.resolve(keys::application));
    EXPECT_TRUE(container.resolve(core::keys::fileManager));
    EXPECT_NE(container.resolve(qvdaemon::keys::versionProvider),
              container.resolve(qvdaemon::keys::versionProvider));
    EXPECT_TRUE(container.isRegistered(keys::segmentAnalytics));
    EXPECT_TRUE(container.isRegistered(keys::segmentTracker));
}

TEST_F(ApplicationServicesTest, TheApplicationIsMadeOnTheMainThread)
{
    std::thread::id madeOn;
    // The runner records the thread it ran on and then runs the job inline. A non-default id
    // afterwards proves that resolving the application from the spawned thread went through the
    // runner.
    Container::shared().setMainThreadRunner([&](const std::function<void()>& job) {
        madeOn = std::this_thread::get_id();
        job();
    });
    std::thread([] { Container::shared().resolve(keys::application); }).join();
    // Clearing the runner keeps its captured reference to this test's local from being used after
    // the test ends.
    Container::shared().setMainThreadRunner({});
    EXPECT_NE(madeOn, std::thread::id());
}

TEST_F(ApplicationServicesTest, TerminatingQuitsTheRunningApplication)
{
    const auto application = Container::shared().resolve(keys::application);
    bool aboutToQuit = false;
    const auto connection = QObject::connect(&testing::testApplication(), &QCoreApplication::aboutToQuit,
                                             [&] { aboutToQuit = true; });
    // Asked before the loop runs, as a model may do while the window is being set up.
    application->terminate(nullptr);
    // terminate is asked before the loop starts. exec returns here only if that request still
    // takes effect once the loop runs, and a result of 0 together with the aboutToQuit signal
    // confirms a normal quit.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Disconnect before the lambda's captured local goes out of scope.
    QObject::disconnect(connection);
    EXPECT_TRUE(aboutToQuit);
}

TEST_F(ApplicationServicesTest, TheWorkspaceFindsAnyApplicationByBundleIdentifier)
{
    // The entry goes into the second data directory (index 1), so the lookup must search past the
    // first one. A bundle identifier with no matching desktop file yields nullopt.
    const auto entry = xdg.writeBrowser(xdg.dataDir(1), "org.example.Browser.desktop");
    EXPECT_EQ(workspace()->urlForApplication(core::QVBrowser::other("org.example.Browser")), entry);
    EXPECT_EQ(workspace()->urlForApplication(core::QVBrowser::other("org.example.Nothing")), std::nullopt);
}

TEST_F(ApplicationServicesTest, OpeningWithAnApplicationResumesWithTheStartedProcess)
{
    const auto entry = xdg.writeBrowser(xdg.dataDir(0), "fake.desktop");
    const auto page = platform::Url::parse("https://quorvel.com/download");
    // testing::wait blocks until open resolves and yields the started process. Waiting for that
    // process to exit before reading the recording ensures the fake browser has finished writing
    // its arguments.
    const auto started = testing::wait(workspace()->open({*page}, entry, {}));
    const int status = started.waitUntilExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(xdg.recordedArguments(), (std::vector<std::string>{page->string()}));
}

TEST_F(ApplicationServicesTest, OpeningWithSomethingThatIsNoApplicationThrowsThePlatformError)
{
    const auto page = platform::Url::parse("https://quorvel.com/");
    try {
        // xdg.recorder() is a script path, not a desktop entry, so open must throw the workspace
        // domain's not-an-application error. Reaching the next line means nothing was thrown.
        testing::wait(workspace()->open({*page}, xdg.recorder(), {}));
        ADD_FAILURE() << "opened with a shell script";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.domain(), platform::workspace::WorkspaceError::domain);
        EXPECT_EQ(error.code(), platform::workspace::WorkspaceError::notAnApplicationCode);
    }
}

} // namespace
} // namespace app
