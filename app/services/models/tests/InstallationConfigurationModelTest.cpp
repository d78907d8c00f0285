/*
 * Tests the configuration model against the fakes from ModelTest. A fake clock drives the model's
 * coroutines, while a fake delegate and tracker record, in order, the model's writes and analytics
 * events. Each test resolves the model from the shared container as the main window does, sets the
 * fake delegate, and runs the clock until it sees a result. The cases cover splash timing,
 * preselection from detected browsers and descriptors, and the dialog before deselected extensions
 * are removed. They also cover removal in process and through the daemon, with or without
 * blessing, and opening the external extension page.
 */
#include "app/services/AppServiceKeys.h"
#include "app/services/models/InstallationConfigurationModel.h"
#include "app/services/models/tests/ModelTest.h"

#include "app/services/JobManagerError.h"
#include "app/services/connection/ConnectionError.h"
#include "core/FileSystemDomain.h"
#include "platform/di/Container.h"

#include <gmock/gmock.h>

#include <future>

namespace app {
namespace {

using core::QVBrowser;
using core::QVInstallationOptions;
using platform::log::Level;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

class ConfigurationModelTest : public testing::ModelTest {
protected:
    /// The model as the main window makes it, its start-up detection run to the end.
    std::shared_ptr<InstallationConfigurationModel> detectedModel()
    {
        auto model = platform::di::Container::shared().resolve(keys::installationConfigurationModel);
        model->setApplicationDelegate(&delegate);
        // Runs the fake clock until the splash ends; the recorded writes and events are then
        // cleared, so each test sees only what its own calls caused.
        EXPECT_TRUE(clock->runUntil([&] { return delegate.setupFinished(); }));
        delegate.writes.clear();
        tracker->events.clear();
        return model;
    }

    void continueAfterDialog(InstallationConfigurationModel& model)
    {
        model.continueButtonClicked();
        // Waits for the installation state, which is written only after the removal has ended,
        // whatever the removal did.
        ASSERT_TRUE(clock->runUntil([&] { return delegate.environment().installationState == InstallationState::installation; }));
    }
};

TEST_F(ConfigurationModelTest, QuickDetectionStillShowsTheSplashForHalfASecondThenReportsTheStart)
{
    // 99 is a sentinel that no event count here reaches, so the check fails if the splash never
    // ends.
    std::size_t eventsWhenSetupFinished = 99;
    delegate.onSetupFinished = [&] { eventsWhenSetupFinished = tracker->events.size(); };
    auto model = platform::di::Container::shared().resolve(keys::installationConfigurationModel);
    model->setApplicationDelegate(&delegate);
    ASSERT_TRUE(clock->runUntil([&] { return !tracker->events.empty(); }));
    // Detection with these fakes takes no clock time, so 500ms is the floor for which the model
    // keeps the splash.
    EXPECT_EQ(clock->now(), 500ms);
    // Zero events at the splash's end shows the start event comes after setupFinished.
    EXPECT_EQ(eventsWhenSetupFinished, 0u);
    EXPECT_THAT(delegate.writes, ElementsAre("setupFinished"));
    EXPECT_THAT(tracker->names(), ElementsAre("Installer Started"));
}

TEST_F(ConfigurationModelTest, SlowDetectionEndsTheSplashRightAfterTheLastCheck)
{
    // Each check advances the clock by 200ms; together they pass the half second, so the splash
    // ends at 800ms with no extra wait.
    browserInstallationDetector->onCheck = [&] { clock->advance(200ms); };
    detectedModel();
    EXPECT_EQ(clock->now(), 800ms);
}

TEST_F(ConfigurationModelTest, DetectionWithoutDelegateEndsNoSplashButStillReports)
{
    // No delegate is set: detection still sends its event, while the fake delegate records
    // nothing.
    const auto model = platform::di::Container::shared().resolve(keys::installationConfigurationModel);
    ASSERT_TRUE(clock->runUntil([&] { return !tracker->events.empty(); }));
    EXPECT_TRUE(delegate.writes.empty());
}

struct DetectionCase {
    const char* name;
    std::optional<QVBrowser> defaultBrowser;
    // Bundle identifiers the fake detector reports as not installed.
    std::set<std::string> missingBrowsers;
    // Extension descriptors placed before detection, each for a browser and a file-system domain.
    std::vector<std::pair<QVBrowser, unsigned long>> descriptors;
    // Expected raw values of the three option sets after detection.
    std::int64_t installationOptions;
    std::int64_t extensionsInstalled;
    std::int64_t optionsOfNotInstalledBrowsers;
    nlohmann::ordered_json event;
};

class Detection : public ConfigurationModelTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(Detection, PreselectsAndReports)
{
    const auto& given = GetParam();
    defaultBrowserDetector->defaultBrowser = given.defaultBrowser;
    browserInstallationDetector->missing = given.missingBrowsers;
    for (const auto& [browser, domain] : given.descriptors)
        installDescriptor(browser, domain);
    std::size_t eventsWhenSetupFinished = 99;
    delegate.onSetupFinished = [&] { eventsWhenSetupFinished = tracker->events.size(); };

    auto model = platform::di::Container::shared().resolve(keys::installationConfigurationModel);
    model->setApplicationDelegate(&delegate);
    ASSERT_TRUE(clock->runUntil([&] { return !tracker->events.empty(); }));

    EXPECT_EQ(model->defaultBrowser(), given.defaultBrowser);
    EXPECT_EQ(model->installationOptions().rawValue(), given.installationOptions);
    EXPECT_EQ(model->extensionsInstalled().rawValue(), given.extensionsInstalled);
    EXPECT_EQ(model->optionsOfNotInstalledBrowsers().rawValue(), given.optionsOfNotInstalledBrowsers);
    EXPECT_EQ(eventsWhenSetupFinished, 0u);
    ASSERT_EQ(tracker->events.size(), 1u);
    EXPECT_EQ(tracker->events[0].properties, given.event);
}

// Expected properties of the start event, for the given default-browser identifier and
// availability flags.
nlohmann::ordered_json started(const char* browser, bool chrome, bool edge, bool firefox)
{
    return {{"defaultBrowser", browser}, {"chromeAvailable", chrome}, {"edgeAvailable", edge}, {"firefoxAvailable", firefox}};
}

// Worked rows: a firefox default preselects 4; a chrome descriptor counts for nothing while chrome
// is missing, which instead sets optionsOfNotInstalledBrowsers to 1; missing edge and firefox give
// 2 | 4 = 6, and a missing safari adds nothing; an edge descriptor in localDomain both preselects
// and marks 2; chrome in both domains plus edge gives 1 | 2 = 3; a safari or other default
// preselects nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Detection,
    ::testing::Values(
        DetectionCase{"NoDefaultBrowser", std::nullopt, {}, {}, 0, 0, 0, started("Unidentified browser", true, true, true)},
        DetectionCase{"SafariDefaultPreselectsNothing", QVBrowser::safari(), {}, {}, 0, 0, 0, started("com.apple.Safari", true, true, true)},
        DetectionCase{"FirefoxDefaultIsPreselected", QVBrowser::firefox(), {}, {}, 4, 0, 0, started("org.mozilla.firefox", true, true, true)},
        DetectionCase{"OtherDefaultCarriesItsIdentifier", QVBrowser::other("org.example.Browser"), {}, {}, 0, 0, 0,
                      started("org.example.Browser", true, true, true)},
        DetectionCase{"MissingChromeIsNotLookedFor", std::nullopt, {"com.google.Chrome"}, {{QVBrowser::chrome(), core::userDomain}},
                      0, 0, 1, started("Unidentified browser", false, true, true)},
        DetectionCase{"MissingEdgeAndFirefox", std::nullopt, {"com.microsoft.edgemac", "org.mozilla.firefox", "com.apple.Safari"}, {},
                      0, 0, 6, started("Unidentified browser", true, false, false)},
        DetectionCase{"EdgeInstalledOnlyForAllUsers", std::nullopt, {}, {{QVBrowser::edge(), core::localDomain}}, 2, 2, 0,
                      started("Unidentified browser", true, true, true)},
        DetectionCase{"ChromeDefaultAndInstalledForTheUser", QVBrowser::chrome(), {}, {{QVBrowser::chrome(), core::userDomain}}, 1, 1,
                      0, started("com.google.Chrome", true, true, true)},
        DetectionCase{"BothInBothDomainsWithEdgeDefault", QVBrowser::edge(), {},
                      {{QVBrowser::chrome(), core::userDomain}, {QVBrowser::chrome(), core::localDomain}, {QVBrowser::edge(), core::localDomain}},
                      3, 3, 0, started("com.microsoft.edgemac", true, true, true)}),
    [](const ::testing::TestParamInfo<DetectionCase>& param) { return std::string(param.param.name); });

TEST_F(ConfigurationModelTest, InstallWithoutDeselectionStartsAtOnceForAllUsers)
{
    defaultBrowserDetector->defaultBrowser = QVBrowser::chrome();
    auto model = detectedModel();
    // Nothing was installed before, so no extension is deselected and the dialog is skipped.
    model->setInstallationOptions(QVInstallationOptions::chrome | QVInstallationOptions::firefox);
    model->installButtonClicked();
    EXPECT_FALSE(model->showDialog());
    // The delegate sees domain, options and then state, in that order; globalInstall defaults to
    // true, so the domain is systemDomain.
    EXPECT_THAT(delegate.writes, ElementsAre("domain systemDomain", "options Chrome, Firefox", "state installation"));
    ASSERT_EQ(tracker->events.size(), 1u);
    EXPECT_EQ(tracker->events[0].name, "Install Button Clicked");
    EXPECT_EQ(tracker->events[0].properties->dump(),
              R"({"chromeSelected":true,"edgeSelected":false,"firefoxSelected":true,"globalInstall":true})");
    EXPECT_TRUE(logged(Level::notice, "Starting installation for options: [Chrome, Firefox]."));
}

TEST_F(ConfigurationModelTest, InstallingForTheCurrentUserWritesTheUserDomainBeforeTheState)
{
    auto model = detectedModel();
    model->setInstallationOptions(QVInstallationOptions::edge);
    model->setInstallGlobally(false);
    model->startInstallation();
    // setInstallGlobally(false) makes the domain userDomain; the order of the writes stays the
    // same.
    EXPECT_THAT(delegate.writes, ElementsAre("domain userDomain", "options Edge", "state installation"));
    EXPECT_FALSE(tracker->events[0].properties->at("globalInstall").get<bool>());
}

TEST_F(ConfigurationModelTest, StartingWithoutDelegateOnlyReports)
{
    auto model = detectedModel();
    // Without a delegate the start is still tracked, but nothing can be written.
    model->setApplicationDelegate(nullptr);
    model->startInstallation();
    EXPECT_TRUE(delegate.writes.empty());
    EXPECT_THAT(tracker->names(), ElementsAre("Install Button Clicked"));
}

TEST_F(ConfigurationModelTest, DeselectingAnInstalledExtensionAsksFirstNamingBothLists)
{
    installDescriptor(QVBrowser::chrome(), core::userDomain);
    auto model = detectedModel();
    // chrome is installed but now deselected, so the button asks first: nothing is written or
    // tracked until the user continues.
    model->setInstallationOptions(QVInstallationOptions::edge);
    model->installButtonClicked();
    EXPECT_TRUE(model->showDialog());
    EXPECT_EQ(model->dialogMessage(), "Quorvel will be installed for Edge and removed from Chrome.");
    EXPECT_TRUE(delegate.writes.empty());
    EXPECT_TRUE(tracker->events.empty());
}

TEST_F(ConfigurationModelTest, TwoDeselectedExtensionsAreNamedInBrowserOrder)
{
    installDescriptor(QVBrowser::edge(), core::userDomain);
    installDescriptor(QVBrowser::chrome(), core::localDomain);
    auto model = detectedModel();
    model->setInstallationOptions(QVInstallationOptions::firefox);
    model->installButtonClicked();
    // The removed list follows browser order, chrome before edge, not the order in which the
    // descriptors were placed.
    EXPECT_EQ(model->dialogMessage(), "Quorvel will be installed for Firefox and removed from Chrome, Edge.");
}

TEST_F(ConfigurationModelTest, AnExtensionOfTheCurrentUserIsRemovedInProcessWithoutTheDaemon)
{
    installDescriptor(QVBrowser::chrome(), core::userDomain);
    auto model = detectedModel();
    model->setInstallationOptions(QVInstallationOptions::edge);
    continueAfterDialog(*model);
    // A copy in the user domain is deleted by the app itself: no connection is made and no
    // blessing is asked.
    EXPECT_FALSE(descriptorExists(QVBrowser::chrome(), core::userDomain));
    EXPECT_TRUE(connectionManager->calls.empty());
    EXPECT_TRUE(jobManager->labels.empty());
    EXPECT_THAT(delegate.writes, ElementsAre("domain systemDomain", "options Edge", "state installation"));
}

struct RemovalCase {
    const char* name;
    // Version the fake connection reports for the running daemon.
    std::string daemonVersion;
    bool handshakeFails;
    std::vector<std::string> calls;
    // Whether the job manager is expected to bless the daemon.
    bool blessed;
};

class RemovalForAllUsers : public ConfigurationModelTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalForAllUsers, GoesThroughTheDaemonBlessingItWhenNeeded)
{
    const auto& given = GetParam();
    connectionManager->daemonVersion = given.daemonVersion;
    if (given.handshakeFails)
        connectionManager->handshakeFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::establishConnectionFailed));
    installDescriptor(QVBrowser::chrome(), core::localDomain);
    installDescriptor(QVBrowser::edge(), core::userDomain);
    auto model = detectedModel();
    model->setInstallationOptions(QVInstallationOptions::firefox);
    continueAfterDialog(*model);

    EXPECT_FALSE(descriptorExists(QVBrowser::edge(), core::userDomain));
    // Removing for all users is the daemon's work, for every deselected extension.
    EXPECT_TRUE(descriptorExists(QVBrowser::chrome(), core::localDomain));
    EXPECT_EQ(connectionManager->calls, given.calls);
    if (given.blessed) {
        EXPECT_THAT(jobManager->labels, ElementsAre("com.quorvel.QVInstallerApp.qvinstallerd"));
        // Blessing runs on a thread other than the test's.
        EXPECT_NE(jobManager->calledOn, std::this_thread::get_id());
    } else {
        EXPECT_TRUE(jobManager->labels.empty());
    }
    EXPECT_THAT(delegate.writes, ElementsAre("domain systemDomain", "options Firefox", "state installation"));
}

// The app's version here is 1.0.0, as the refused-blessing test's log shows. A matching daemon is
// used at once; a different version is dropped, blessed and reconnected. A failed handshake leads
// to blessing without a second connect. Each row still sends both deselected extensions to the
// daemon.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalForAllUsers,
    ::testing::Values(RemovalCase{"SameVersionNeedsNoBlessing", "1.0.0", false, {"connect", "remove Chrome, Edge"}, false},
                      RemovalCase{"OtherVersionIsBlessedAndReconnected", "0.9.0", false, {"connect", "drop", "remove Chrome, Edge"}, true},
                      RemovalCase{"NoDaemonIsBlessedWithoutSecondHandshake", "1.0.0", true, {"connect", "drop", "remove Chrome, Edge"}, true}),
    [](const ::testing::TestParamInfo<RemovalCase>& param) { return std::string(param.param.name); });

TEST_F(ConfigurationModelTest, ARefusedBlessingSkipsTheRemovalButStillInstalls)
{
    connectionManager->handshakeFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::establishConnectionFailed));
    jobManager->failure = std::make_exception_ptr(JobManagerError::authorizationServiceError(-60006));
    installDescriptor(QVBrowser::chrome(), core::localDomain);
    auto model = detectedModel();
    // An empty selection deselects the installed chrome copy, so the dialog path runs.
    model->setInstallationOptions({});
    continueAfterDialog(*model);
    // A refused blessing stops after the first connect, with no drop and no removal, yet the
    // installation state is still written.
    EXPECT_THAT(connectionManager->calls, ElementsAre("connect"));
    EXPECT_TRUE(logged(Level::notice, "Need to bless daemon... [establishConnectionFailed vs 1.0.0]"));
    EXPECT_TRUE(logged(Level::error, "Failed to remove global extensions: <private>."));
}

TEST_F(ConfigurationModelTest, WhileTheRemovalWaitsForThePasswordTheInstallButtonsDoNothing)
{
    connectionManager->handshakeFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::establishConnectionFailed));
    std::promise<void> prompting;
    std::promise<void> answered;
    auto answer = answered.get_future().share();
    // The fake blessing blocks its thread until the test answers, like a password prompt left
    // open.
    jobManager->onBless = [&prompting, answer] {
        prompting.set_value();
        answer.wait();
    };
    installDescriptor(QVBrowser::chrome(), core::localDomain);
    auto model = detectedModel();
    model->setInstallationOptions(QVInstallationOptions::edge);
    model->installButtonClicked();
    // Closes the dialog that the first click opened, as the page would.
    model->setShowDialog(false);
    model->continueButtonClicked();
    const auto prompt = prompting.get_future();
    ASSERT_TRUE(clock->runUntil([&] { return prompt.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(model->removingExtensions());

    // Clicks during the wait change nothing: no dialog, no second blessing, and no second set of
    // writes or events.
    model->installButtonClicked();
    model->continueButtonClicked();
    EXPECT_FALSE(model->showDialog());
    answered.set_value();
    ASSERT_TRUE(clock->runUntil([&] { return delegate.environment().installationState == InstallationState::installation; }));

    EXPECT_FALSE(model->removingExtensions());
    EXPECT_EQ(jobManager->labels.size(), 1u);
    EXPECT_THAT(delegate.writes, ElementsAre("domain systemDomain", "options Edge", "state installation"));
    EXPECT_EQ(tracker->events.size(), 1u);
}

TEST_F(ConfigurationModelTest, NoConnectionForTheRemovalIsLoggedAndTheInstallationStarts)
{
    // The connection works but sending the removal fails; the failure is logged with its detail
    // shown as <private>, and the installation still starts.
    connectionManager->installFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::missingRemoteObjectProxy));
    installDescriptor(QVBrowser::edge(), core::localDomain);
    auto model = detectedModel();
    model->setInstallationOptions({});
    continueAfterDialog(*model);
    EXPECT_THAT(connectionManager->calls, ElementsAre("connect", "remove Edge"));
    EXPECT_TRUE(logged(Level::error, "Failed to remove global extensions: <private>."));
}

TEST_F(ConfigurationModelTest, TheSafariPageIsReportedOnlyWhenItOpened)
{
    auto model = detectedModel();
    model->openSafariExtensionPage();
    EXPECT_THAT(tracker->names(), ElementsAre("Install Safari Extension Button Clicked"));
    EXPECT_EQ(tracker->events[0].properties, std::nullopt);
    ASSERT_EQ(workspace->opened.size(), 1u);
    EXPECT_THAT(workspace->opened[0], ::testing::EndsWith("/us/app/quorvel-for-safari/id4817730295"));

    // When the workspace refuses to open the page, no event is sent and only an error is logged.
    workspace->accepts = false;
    model->openSafariExtensionPage();
    EXPECT_EQ(tracker->events.size(), 1u);
    EXPECT_TRUE(logged(Level::error, "Failed to open Quorvel For Safari Extension page."));
}

} // namespace
} // namespace app
