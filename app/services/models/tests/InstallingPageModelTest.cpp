/*
 * Tests the installing page model as the container builds it, attached to a recording delegate
 * that supplies the installation domain, options and state. Each test sets that environment and
 * arranges the fake connection and job managers. It then starts an installation and advances the
 * virtual clock until the run has an outcome, so every wait the animation makes costs no real
 * time. Afterwards it checks the outcome, the state written back to the delegate, the calls and
 * events the fakes recorded, the log lines, and every progress value the model emitted.
 */
#include "app/services/AppServiceKeys.h"
#include "app/services/models/InstallingPageModel.h"
#include "app/services/models/tests/ModelTest.h"

#include "app/services/JobManagerError.h"
#include "app/services/connection/ConnectionError.h"
#include "core/FileSystemDomain.h"
#include "platform/di/Container.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <atomic>

namespace app {
namespace {

using core::QVBrowser;
using core::QVInstallationOptions;
using platform::log::Level;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

class InstallingModelTest : public testing::ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Resolving only works after ModelTest::SetUp, because that call registers the services.
        // The model therefore uses the fakes held by this fixture.
        model = platform::di::Container::shared().resolve(keys::installingPageModel);
        model->setApplicationDelegate(&delegate);
        // Records every emitted progress value in order. `shown` keeps collecting across runs in
        // the same test until a test clears it, so a retry test must clear it before checking the
        // first value.
        QObject::connect(model.get(), &InstallingPageModel::progressValueChanged, [this] { shown.push_back(model->progressValue()); });
    }

    void environment(JobDomain domain, QVInstallationOptions options)
    {
        // The state starts as installation, the page being shown. Tests tell success from failure
        // by whether the model moves it to allSet, to authorizationError, or leaves it as it is.
        delegate.environment_ = {domain, options, InstallationState::installation};
    }

    /// Starts a run and lets it go until it has an outcome and its animation has stopped.
    void run()
    {
        model->startInstallation();
        // Both conditions are needed: the outcome can be known while the bar is still sleeping
        // between steps. Stopping early would leave the checks on `shown` and on the clock
        // incomplete.
        ASSERT_TRUE(clock->runUntil([&] { return model->installationSuccess().has_value() && !clock->hasSleepers(); }));
    }

    /// Lets the animation run for `duration` of virtual time.
    void animateFor(std::chrono::milliseconds duration)
    {
        const auto until = clock->now() + duration;
        // Time goes forward only to the deadline, so a bar that reaches its current target and
        // stops there can be checked at rest.
        clock->runUntil([&] { return clock->now() >= until; }, until);
    }

    /// Never down, never above full; a rise is one step, or two where the cursor had run one step
    /// past a target that then rose.
    void expectShownValuesRiseSteadily() const
    {
        for (std::size_t index = 1; index < shown.size(); ++index) {
            EXPECT_GE(shown[index], shown[index - 1]) << "at step " << index;
            // A rise may be up to twice progressStep. The 1e-9 absorbs floating-point rounding
            // from adding the step many times.
            EXPECT_LE(shown[index] - shown[index - 1], 2 * InstallingPageModel::progressStep + 1e-9) << "at step " << index;
        }
        for (const double value : shown)
            EXPECT_LE(value, 1.0);
    }

    std::shared_ptr<InstallingPageModel> model;
    std::vector<double> shown;
};

// Firefox alone needs no helper tool in either domain: no connection, no blessing, no sleep, and
// the bar stays at zero. The second pass runs on the same model after the first run has succeeded.
TEST_F(InstallingModelTest, FirefoxAloneSucceedsAtOnceInEitherDomain)
{
    for (const auto domain : {JobDomain::systemDomain, JobDomain::userDomain}) {
        environment(domain, QVInstallationOptions::firefox);
        model->startInstallation();
        EXPECT_EQ(model->installationSuccess(), true);
        EXPECT_EQ(delegate.environment().installationState, InstallationState::allSet);
    }
    EXPECT_TRUE(connectionManager->calls.empty());
    EXPECT_TRUE(jobManager->labels.empty());
    EXPECT_EQ(clock->sleepsStarted(), 0);
    EXPECT_EQ(model->progressValue(), 0.0);
    EXPECT_TRUE(logged(Level::debug, "Launching the helper tool is not necessary, skipping."));
}

// Both failures happen before any work: empty options, then a delegate of null. The delegate's
// state stays installation and no failure event is tracked.
TEST_F(InstallingModelTest, NoOptionOrNoDelegateFailsWithoutEvent)
{
    environment(JobDomain::systemDomain, {});
    model->startInstallation();
    EXPECT_EQ(model->installationSuccess(), false);
    model->setApplicationDelegate(nullptr);
    model->startInstallation();
    EXPECT_EQ(model->installationSuccess(), false);
    EXPECT_EQ(delegate.environment().installationState, InstallationState::installation);
    EXPECT_TRUE(logged(Level::error, "Found an incomplete application delegate!"));
    EXPECT_TRUE(logged(Level::fault, "Failed to install the extensions and to get the installation error."));
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(connectionManager->calls.empty());
}

TEST_F(InstallingModelTest, OneOptionAnimatesInStepsOfAHundredthToExactlyFull)
{
    environment(JobDomain::systemDomain, QVInstallationOptions::chrome);
    // The fake answers the install request with one success message for Chrome, which is the only
    // option.
    connectionManager->repliesOnInstall = {{true, "com.google.Chrome"}};
    run();
    EXPECT_THAT(connectionManager->calls, ElementsAre("connect", "install Chrome"));
    EXPECT_TRUE(jobManager->labels.empty());
    EXPECT_EQ(model->installationSuccess(), true);
    EXPECT_EQ(delegate.environment().installationState, InstallationState::allSet);
    ASSERT_FALSE(shown.empty());
    // Compared exactly: the last step lands on full rather than overshooting it.
    EXPECT_EQ(shown.back(), 1.0);
    // At least a hundred values, since the bar climbs from zero to one in steps of a hundredth.
    EXPECT_GE(shown.size(), 100u);
    expectShownValuesRiseSteadily();
    // Every step waits one period: the bar takes its three seconds however fast the daemon is.
    EXPECT_EQ(clock->now(), clock->sleepsStarted() * InstallingPageModel::progressPeriod);
    EXPECT_GE(clock->now(), 3000ms);
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(logged(Level::notice, "Installation for com.google.Chrome was successful."));
    // Ending the run ends the wait for the next message.
    clock->settle([&] { return logged(Level::debug, "Helper tool reported 'operation complete' state."); });
    EXPECT_TRUE(logged(Level::debug, "Helper tool reported 'operation complete' state."));
}

TEST_F(InstallingModelTest, TheBarWaitsAtEachTargetUntilTheNextMessage)
{
    // Three options, so each success message moves the target up by a third. Only Firefox answers
    // at first, so the bar must stop at one third and wait. The test then feeds the later messages
    // one by one.
    environment(JobDomain::systemDomain, QVInstallationOptions::all);
    connectionManager->repliesOnInstall = {{true, "org.mozilla.firefox"}};
    model->startInstallation();
    animateFor(5s);
    // After five seconds the bar rests exactly at the target, not past it.
    EXPECT_EQ(model->progressValue(), 1.0 / 3.0);
    connectionManager->stream.yield({true, "com.google.Chrome"});
    animateFor(5s);
    EXPECT_EQ(model->progressValue(), 2.0 / 3.0);
    // The outcome stays unset until the last option has reported.
    EXPECT_FALSE(model->installationSuccess().has_value());
    connectionManager->stream.yield({true, "com.microsoft.edgemac"});
    ASSERT_TRUE(clock->runUntil([&] { return model->installationSuccess().has_value(); }));
    EXPECT_EQ(model->progressValue(), 1.0);
    EXPECT_EQ(model->installationSuccess(), true);
    expectShownValuesRiseSteadily();
}

TEST_F(InstallingModelTest, AFailureReplyEndsTheRunAndStopsTheBar)
{
    environment(JobDomain::systemDomain, QVInstallationOptions::chrome | QVInstallationOptions::edge);
    // Two options make each success worth half. Edge's failure reply ends the run, so the bar can
    // have climbed no further than Chrome's half.
    connectionManager->repliesOnInstall = {{true, "com.google.Chrome"}, {false, "com.microsoft.edgemac"}};
    run();
    EXPECT_EQ(model->installationSuccess(), false);
    EXPECT_EQ(delegate.environment().installationState, InstallationState::installation);
    EXPECT_LE(model->progressValue(), 0.5);
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(logged(Level::error, "Installation for com.microsoft.edgemac failed."));
    EXPECT_TRUE(logged(Level::fault, "Failed to install the extensions and to get the installation error."));
    // The animation of a failed run has stopped: nothing wakes the main thread any more.
    EXPECT_FALSE(clock->hasSleepers());
}

// One blessing scenario: the daemon version the fake reports, whether the handshake throws, and
// the notice that must be logged. The name becomes the test's suffix.
struct BlessingCase {
    const char* name;
    std::string daemonVersion;
    bool handshakeFails;
    const char* logLine;
};

class Blessing : public InstallingModelTest, public ::testing::WithParamInterface<BlessingCase> {};

TEST_P(Blessing, HappensOffTheMainThreadThenTheRequestsGoToTheNewDaemon)
{
    const auto& given = GetParam();
    // 1.0.0 is the version the log lines compare against. Any other reported version calls for
    // blessing.
    connectionManager->daemonVersion = given.daemonVersion;
    if (given.handshakeFails)
        connectionManager->handshakeFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::missingConfigurationObject));
    // While the password prompt would show, the main thread must keep running its events.
    std::atomic<bool> mainThreadRan = false;
    // Runs inside the blessing. It queues a task on the application object and polls for up to
    // 5000 one-millisecond sleeps. The flag is atomic because the main thread writes it while the
    // blessing thread reads it.
    jobManager->onBless = [&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { mainThreadRan = true; }, Qt::QueuedConnection);
        for (int waited = 0; !mainThreadRan && waited < 5000; ++waited)
            std::this_thread::sleep_for(1ms);
    };
    environment(JobDomain::systemDomain, QVInstallationOptions::edge);
    connectionManager->repliesOnInstall = {{true, "com.microsoft.edgemac"}};
    run();
    EXPECT_TRUE(mainThreadRan);
    EXPECT_THAT(jobManager->labels, ElementsAre("com.quorvel.QVInstallerApp.qvinstallerd"));
    // After blessing, the old connection is dropped and the install request goes out on the new
    // one.
    EXPECT_THAT(connectionManager->calls, ElementsAre("connect", "drop", "install Edge"));
    EXPECT_TRUE(logged(Level::notice, given.logLine));
    EXPECT_EQ(model->installationSuccess(), true);
}

// Two reasons to bless: the version does not match, or the handshake fails although the version
// matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blessing,
    ::testing::Values(
        BlessingCase{"OtherVersion", "0.9.0", false, R"x(Need to bless daemon... [QVInstallerDaemonConfiguration(currentVersion: "0.9.0") vs 1.0.0])x"},
        BlessingCase{"FailedHandshake", "1.0.0", true, "Need to bless daemon... [missingConfigurationObject vs 1.0.0]"}),
    [](const ::testing::TestParamInfo<BlessingCase>& param) { return std::string(param.param.name); });

TEST_F(InstallingModelTest, ARefusedAuthorizationShowsTheAuthorizationErrorPage)
{
    // A failed handshake leads to blessing. The blessing then fails with an authorization error,
    // which must send the delegate to the authorization error page.
    connectionManager->handshakeFailure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::establishConnectionFailed));
    jobManager->failure = std::make_exception_ptr(JobManagerError::authorizationServiceError(-60006));
    environment(JobDomain::systemDomain, QVInstallationOptions::chrome);
    run();
    EXPECT_EQ(model->installationSuccess(), false);
    EXPECT_EQ(delegate.environment().installationState, InstallationState::authorizationError);
    EXPECT_THAT(connectionManager->calls, ElementsAre("connect"));
    // No sleep started: the animation never began because the run failed before any message.
    EXPECT_EQ(clock->sleepsStarted(), 0);
    ASSERT_THAT(tracker->names(), ElementsAre("Installation Failed"));
    EXPECT_EQ(tracker->events[0].properties->dump(),
              R"x({"reason":"The operation couldn’t be completed. (JobManager.Error.authorizationServiceError(-60006))"})x");
    EXPECT_TRUE(logged(Level::error, "Could not perform installation <private>."));
    EXPECT_TRUE(logged(Level::error, "Failed to install in 'systemDomain' domain: [-60006]."));

    // Retrying for the current user starts from an empty bar and installs in process.
    shown.clear();
    // For the current user no helper is involved: the descriptor is written in process and the bar
    // starts over from zero.
    environment(JobDomain::userDomain, QVInstallationOptions::chrome);
    run();
    EXPECT_EQ(shown.front(), 0.0);
    EXPECT_EQ(model->installationSuccess(), true);
    EXPECT_TRUE(descriptorExists(QVBrowser::chrome(), core::userDomain));
}

TEST_F(InstallingModelTest, OtherFailuresWithAnErrorStayOnTheInstallingPage)
{
    struct Case {
        std::exception_ptr blessFailure;
        std::exception_ptr installFailure;
        std::vector<std::string> calls;
        std::string reason;
    };
    // First case: blessing fails, so only the connect call happens. Second case: blessing succeeds
    // and the install request throws. Both end with one failure event whose reason names the
    // error.
    const std::vector<Case> cases{
        {std::make_exception_ptr(JobManagerError::serviceManagementError(std::nullopt)), nullptr, {"connect"},
         "The operation couldn’t be completed. (JobManager.Error.serviceManagementError(nil))"},
        {nullptr, std::make_exception_ptr(ConnectionError(ConnectionError::Case::missingRemoteObjectProxy)), {"connect", "drop", "install Chrome"},
         "The operation couldn’t be completed. (ConnectionManager.ConnectionError.missingRemoteObjectProxy)"},
    };
    for (const auto& given : cases) {
        // The fakes are shared by both loop passes, so their records are cleared first.
        connectionManager->calls.clear();
        tracker->events.clear();
        // A version other than 1.0.0, so both cases go through blessing.
        connectionManager->daemonVersion = "0.1";
        jobManager->failure = given.blessFailure;
        connectionManager->installFailure = given.installFailure;
        environment(JobDomain::systemDomain, QVInstallationOptions::chrome);
        run();
        EXPECT_EQ(model->installationSuccess(), false);
        EXPECT_EQ(delegate.environment().installationState, InstallationState::installation);
        EXPECT_EQ(connectionManager->calls, given.calls);
        ASSERT_EQ(tracker->events.size(), 1u);
        EXPECT_EQ(tracker->events[0].properties->at("reason"), given.reason);
    }
}

TEST_F(InstallingModelTest, ForTheCurrentUserAFailedBrowserDoesNotStopTheOthers)
{
    // Chrome's descriptor cannot be written, yet Edge's must still be. The wait is for Edge's
    // success log and an idle clock, since the outcome alone would not prove Edge was tried.
    blockDescriptorFolder(QVBrowser::chrome(), core::userDomain);
    environment(JobDomain::userDomain, QVInstallationOptions::chrome | QVInstallationOptions::edge);
    model->startInstallation();
    ASSERT_TRUE(clock->runUntil(
        [&] { return logged(Level::notice, "Installation for com.microsoft.edgemac was successful.") && !clock->hasSleepers(); }));
    EXPECT_TRUE(descriptorExists(QVBrowser::edge(), core::userDomain));
    EXPECT_EQ(model->installationSuccess(), false);
    EXPECT_EQ(delegate.environment().installationState, InstallationState::installation);
    EXPECT_TRUE(logged(Level::error, "Failed to install extension! [<private>]"));
    EXPECT_TRUE(logged(Level::notice, "Installation for com.microsoft.edgemac was successful."));
    EXPECT_TRUE(tracker->events.empty());
    // Installing for the current user never touches the connection manager.
    EXPECT_TRUE(connectionManager->calls.empty());
}

TEST_F(InstallingModelTest, ForTheCurrentUserFirefoxNeedsNoDescriptor)
{
    // Firefox gets no descriptor here ("nil config"), yet it still counts as a success. Its log
    // line comes after Chrome's, and the bar ends full.
    environment(JobDomain::userDomain, QVInstallationOptions::chrome | QVInstallationOptions::firefox);
    run();
    EXPECT_EQ(model->installationSuccess(), true);
    EXPECT_EQ(model->progressValue(), 1.0);
    EXPECT_TRUE(descriptorExists(QVBrowser::chrome(), core::userDomain));
    const auto texts = logs->texts("app");
    const auto chrome = std::find(texts.begin(), texts.end(), "Installation for com.google.Chrome was successful.");
    const auto firefox = std::find(texts.begin(), texts.end(), "Installation for org.mozilla.firefox was successful.");
    EXPECT_LT(chrome, firefox);
    // Guards the ordering check above: if Firefox's line were missing, end() would compare greater
    // than Chrome's position and that check could pass anyway.
    EXPECT_NE(firefox, texts.end());
    EXPECT_TRUE(logged(Level::debug, "Won't act on nil config for 'org.mozilla.firefox'."));
    expectShownValuesRiseSteadily();
}

// With no delegate, the message is not counted and the failure names the domain as '(null)'. The
// delegate, never attached in this test, keeps its configuration state.
TEST_F(InstallingModelTest, WithoutDelegateAMessageIsNotCounted)
{
    model->setApplicationDelegate(nullptr);
    model->handleProgressMessage({true, "com.google.Chrome"});
    model->finish(false, std::make_exception_ptr(JobManagerError::authorizationServiceError(-1)));
    EXPECT_TRUE(logged(Level::error, "Failed to install in '(null)' domain: [-1]."));
    EXPECT_EQ(delegate.environment().installationState, InstallationState::configuration);
}

} // namespace
} // namespace app
