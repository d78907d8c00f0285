/*
 * Drives the installation end to end without a window. Each fixture test builds a MainWindowModel
 * over fake services and a virtual clock, and lets QueuedPageSwitch start the installing page's
 * run as the window would. It then picks options, clicks install and runs the clock until a target
 * state. Descriptor files are looked for in the user or local domain, and the recorded tracking
 * events, opened URLs and terminations are checked. Tests for all users need root and skip
 * otherwise; the last test, outside the fixture, runs a probe app through a bless test bed and
 * checks the files it left.
 */
#include "app/services/JobManagerError.h"
#include "app/services/models/MainWindowModel.h"
#include "app/testsupport/FakeServices.h"
#include "app/testsupport/TestApplication.h"
#include "app/testsupport/VirtualClock.h"

#include "BlessTestBed.h"
#include "DaemonTestRoot.h"
#include "QueuedPageSwitch.h"
#include "TestPaths.h"

#include "core/FileSystemDomain.h"
#include "core/QVBrowserExtensionInstallationProtocol.h"
#include "platform/di/Container.h"
#include "platform/testsupport/SanitizerSettings.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;
using core::QVBrowser;
using core::QVInstallationOptions;
using platform::di::Container;
using ::testing::ElementsAre;

/// One whole installation without windows: the main-window model with its page models, the real
/// connection manager and extension manager; the pages switched as the window switches them.
class InstallationFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApplication();
        // HOME points into the temporary folder, so whatever is written under the home directory
        // stays in that folder and goes away with the fixture.
        fs::create_directories(home / "home");
        ::setenv("HOME", (home / "home").c_str(), 1);
        // The chrome default browser makes startup detection preselect the chrome option, and lets
        // the all-set page offer the default browser.
        defaultBrowserDetector->defaultBrowser = QVBrowser::chrome();
        // The fakes go into the shared container, where the models' injected members find them;
        // TearDown resets the container so no test sees another test's services.
        testing::registerServices({
            .defaultBrowserDetector = defaultBrowserDetector,
            .browserInstallationDetector = std::make_shared<testing::FakeBrowserInstallationDetector>(),
            .workspace = workspace,
            .application = application,
            .jobManager = jobManager,
            .tracker = tracker,
            .versionProvider = std::make_shared<testing::FixedVersionProvider>(),
            .clock = clock,
        });
    }
    void TearDown() override
    {
        // Order matters: the page switch holds a reference to the window, so it goes first, and
        // the container is reset only once the models that hold its services are gone.
        pages.reset();
        window.reset();
        Container::shared().reset();
        ::unsetenv("QV_PLATFORM_ROOT");
    }

    void openWindow()
    {
        // Building the window makes its configuration page, which schedules startup detection from
        // the event loop.
        window = std::make_unique<MainWindowModel>();
        pages = std::make_unique<testing::QueuedPageSwitch>(*window);
        // Records the events sent up to the moment the state becomes installation, so a test can
        // check that the installation's start event comes only after the state was written.
        QObject::connect(window.get(), &MainWindowModel::installationStateChanged, [this] {
            if (window->installationState() == InstallationState::installation)
                eventsAtSwitch = tracker->names();
        });
        // Setup finishes only after the minimum splash time has passed on the virtual clock.
        ASSERT_TRUE(clock->runUntil([&] { return window->setupFinished(); }));
    }

    // Replaces the detected options with the given ones; with no extension detected as installed,
    // no dialog appears and the click starts the installation directly.
    void install(QVInstallationOptions options, bool forAllUsers)
    {
        window->installationConfigurationModel()->setInstallationOptions(options);
        window->installationConfigurationModel()->setInstallGlobally(forAllUsers);
        window->installationConfigurationModel()->installButtonClicked();
    }

    // True once the state is reached and nothing sleeps on the clock any more, so the progress
    // bar's animation has ended as well.
    bool reaches(InstallationState state)
    {
        // The daemon answers in real time, however slowly a loaded machine lets it, while the bar's
        // animation keeps sleeping in virtual time: no virtual bound, only the clock's real one.
        return clock->runUntil([&] { return window->installationState() == state && !clock->hasSleepers(); },
                               std::chrono::hours(24 * 365));
    }

    // Whether the browser's configuration file exists in the given domain's directory; the browser
    // must have an extension installation, since it is dereferenced.
    static bool descriptorIn(const QVBrowser& browser, unsigned long domain)
    {
        const auto installation = browser.extensionInstallation();
        return fs::exists(*installation->configurationDirectory(domain) / installation->configurationFileName());
    }

    // The temporary root that HOME points into.
    platform::testing::TemporaryFolder home;
    std::shared_ptr<testing::FakeDefaultBrowserDetector> defaultBrowserDetector = std::make_shared<testing::FakeDefaultBrowserDetector>();
    std::shared_ptr<testing::FakeWorkspace> workspace = std::make_shared<testing::FakeWorkspace>();
    std::shared_ptr<testing::FakeApplication> application = std::make_shared<testing::FakeApplication>();
    std::shared_ptr<testing::RecordingTracker> tracker = std::make_shared<testing::RecordingTracker>();
    // Shared with the models through the container; runUntil advances it.
    std::shared_ptr<testing::VirtualClock> clock = std::make_shared<testing::VirtualClock>();
    std::shared_ptr<testing::FakeJobManager> jobManager = std::make_shared<testing::FakeJobManager>();
    std::unique_ptr<MainWindowModel> window;
    std::unique_ptr<testing::QueuedPageSwitch> pages;
    /// The events sent when the state last became `installation`.
    std::vector<std::string> eventsAtSwitch;
};

TEST_F(InstallationFlowTest, ForTheCurrentUserDescriptorsAreWrittenInProcess)
{
    openWindow();
    // For the current user, chrome and edge only: no daemon is involved.
    install(QVInstallationOptions::chrome | QVInstallationOptions::edge, false);
    // The start is reported once the environment holds it, the state included.
    EXPECT_THAT(eventsAtSwitch, ElementsAre("Installer Started"));
    ASSERT_TRUE(reaches(InstallationState::allSet));
    EXPECT_TRUE(descriptorIn(QVBrowser::chrome(), core::userDomain));
    EXPECT_TRUE(descriptorIn(QVBrowser::edge(), core::userDomain));
    EXPECT_EQ(window->installingPageModel()->progressValue(), 1.0);

    // Chrome is the default browser and is selected, with no firefox, so the button opens the
    // login page and terminates the application with the all-set model as the cause.
    window->allSetModel()->performPrimaryAction();
    EXPECT_EQ(workspace->opened.size(), 1u);
    // Three events in order: the configuration page's start, the installation's start, then the
    // all-set button's.
    EXPECT_THAT(tracker->names(), ElementsAre("Installer Started", "Install Button Clicked", "Open In Default Browser Button Clicked"));
    EXPECT_THAT(application->terminatedBy, ElementsAre(window->allSetModel()));
}

TEST_F(InstallationFlowTest, ForAllUsersTheRunningDaemonWritesTheDescriptors)
{
    // Skipped unless the effective user is root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the daemon runs as root: run as root";
    // Lives until the test ends.
    qvdaemon::testing::DaemonTestRoot root;
    openWindow();
    // Firefox is selected too, which gives the all-set page its firefoxAndOthers configuration.
    install(QVInstallationOptions::chrome | QVInstallationOptions::edge | QVInstallationOptions::firefox, true);
    ASSERT_TRUE(reaches(InstallationState::allSet));
    EXPECT_TRUE(descriptorIn(QVBrowser::chrome(), core::localDomain));
    EXPECT_TRUE(descriptorIn(QVBrowser::edge(), core::localDomain));
    // For all users the descriptor goes to the local domain only, not the user's.
    EXPECT_FALSE(descriptorIn(QVBrowser::chrome(), core::userDomain));
    // No job went through the job manager.
    EXPECT_TRUE(jobManager->labels.empty());
    EXPECT_EQ(window->allSetModel()->pageConfiguration(), AllSetPageConfiguration::firefoxAndOthers());
}

TEST_F(InstallationFlowTest, ARefusedAuthorizationEndsOnItsPageAndTheRetryForTheCurrentUserSucceeds)
{
    // No daemon at all: the handshake fails and blessing asks for the right, which is refused.
    platform::testing::TemporaryFolder emptyRoot;
    ::setenv("QV_PLATFORM_ROOT", emptyRoot.path().c_str(), 1);
    // With no daemon under the empty platform root, blessing fails with an authorization-service
    // error; TearDown unsets the platform root again.
    jobManager->failure = std::make_exception_ptr(JobManagerError::authorizationServiceError(-60006));
    openWindow();
    install(QVInstallationOptions::chrome, true);
    ASSERT_TRUE(reaches(InstallationState::authorizationError));
    // The installing page reports failure, not success.
    EXPECT_EQ(window->installingPageModel()->installationSuccess(), false);
    EXPECT_THAT(tracker->names(), ElementsAre("Installer Started", "Install Button Clicked", "Installation Failed"));

    // Writes the user domain and then the state installation; the page switch starts a second run
    // from the event loop.
    window->authorizationErrorModel()->retryForCurrentUser();
    ASSERT_TRUE(reaches(InstallationState::allSet));
    EXPECT_EQ(window->environment().installationDomain, JobDomain::userDomain);
    EXPECT_TRUE(descriptorIn(QVBrowser::chrome(), core::userDomain));
}

} // namespace
} // namespace app

namespace app {
namespace {

// Outside the fixture: no fakes are registered here, and the whole run happens in the probe.
TEST(InstallationFlowBlessingTest, ForAllUsersWithoutDaemonTheRunBlessesItAndItWritesTheDescriptors)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "blessing for real runs as root: run as root";
    platform::servicemanagement::testing::BlessTestBed bed;
    const auto bundle = bed.makeBundle(qvdaemon::testing::daemonExecutable(),
                                       (qvdaemon::testing::buildFolder() / "app/services/connection/tests/qvapp_flow_probe").string());
    // The bed gives the probe only the platform root: the sanitizers' settings come through env.
    std::vector<std::string> settings = platform::testing::sanitizerSettings();
    // Prefixing /usr/bin/env passes the settings as environment assignments ahead of the probe;
    // without settings nothing is prefixed.
    if (!settings.empty())
        settings.insert(settings.begin(), "/usr/bin/env");
    const auto probe = bed.probe(bundle, settings);
    // The probe reports reaching allSet on one line, then exits with 0.
    EXPECT_EQ(probe->readLine(), "allSet succeeded");
    EXPECT_EQ(probe->finish(), 0);
    // Paths are relative to the bed: the installed helper and one descriptor file for each chosen
    // browser.
    const auto files = bed.files();
    EXPECT_TRUE(files.contains("Library/PrivilegedHelperTools/com.quorvel.QVInstallerApp.qvinstallerd"));
    EXPECT_TRUE(files.contains("Library/Application Support/Google/Chrome/External Extensions/kcpmhbfjegolnadikhbpcfmgajoeldnf.json"));
    EXPECT_TRUE(files.contains("Library/Application Support/Microsoft/Edge/External Extensions/fgloabmhkedpicjnmaholbfkdepjgcin.json"));
}

} // namespace
} // namespace app
