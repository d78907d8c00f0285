/*
 * Tests AppDelegate's launch and termination against a dependency container holding a recording
 * analytics client and a security stub. The analytics factory counts how often the container makes
 * a client. Termination is checked for flushing, for waiting up to the delegate's time bound on a
 * completion that arrives from another thread, for what it logs, and for cancelling
 * authorizations. Each test starts and ends with the shared container reset, and its log records
 * are captured.
 */
#include "app/services/AppServiceKeys.h"
#include "app/ui/AppDelegate.h"
#include "app/ui/tests/RecordingAnalytics.h"

#include "platform/di/Container.h"
#include "platform/log/CapturingSink.h"

#include <gtest/gtest.h>

#include <chrono>

namespace app {
namespace {

using namespace std::chrono_literals;
using platform::di::Container;
using platform::di::Scope;
using platform::log::CapturingSink;
using platform::log::Level;

constexpr auto flushedLine = "Flushed tracking events.";

// Every authorization call succeeds with status 0; only cancelling all authorizations is counted.
class CancellingSecurity final : public SecurityProtocol {
public:
    OSStatus authorizationCreate(const AuthorizationRights*, const AuthorizationEnvironment*, AuthorizationFlags,
                                 AuthorizationRef*) override
    {
        return 0;
    }
    OSStatus authorizationCopyRights(AuthorizationRef, const AuthorizationRights*, const AuthorizationEnvironment*,
                                     AuthorizationFlags, AuthorizationRights**) override
    {
        return 0;
    }
    OSStatus authorizationFree(AuthorizationRef, AuthorizationFlags) override { return 0; }
    void authorizationCancelAll() override { ++cancellations; }

    int cancellations = 0;
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared container outlives each test, so it is cleared before registering and again
        // in TearDown.
        Container::shared().reset();
        // Registered with shared scope; the launch test expects two launches to make the client
        // only once, as counted here.
        Container::shared().registerFactory(keys::segmentAnalytics,
            [this]() -> std::shared_ptr<SegmentAnalyticsProtocol> {
                ++clientsMade_;
                // Returns whatever client_ holds when the factory runs, so a test that resets
                // client_ first gets a null client.
                return client_;
            },
            Scope::shared);
        Container::shared().registerInstance(keys::security, security_);
    }
    void TearDown() override { Container::shared().reset(); }

    std::shared_ptr<testing::RecordingAnalytics> client_ = std::make_shared<testing::RecordingAnalytics>();
    std::shared_ptr<CancellingSecurity> security_ = std::make_shared<CancellingSecurity>();
    int clientsMade_ = 0;
    // Installed for the fixture's lifetime, so each test can inspect the records logged while it
    // ran.
    CapturingSink::Installation log_ = CapturingSink::install();
};

TEST_F(AppDelegateTest, LaunchingMakesTheClientWithoutSendingAnything)
{
    AppDelegate delegate;
    EXPECT_EQ(clientsMade_, 0);

    // Launching twice shows the client is made once, and that launching tracks and flushes
    // nothing.
    delegate.applicationDidFinishLaunching();
    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(clientsMade_, 1);
    EXPECT_EQ(delegate.analytics(), client_);
    EXPECT_TRUE(client_->tracked.empty());
    EXPECT_EQ(client_->flushes, 0);
}

TEST_F(AppDelegateTest, TerminationWaitsForTheFlushThatCompletesOnAnotherThread)
{
    client_->flushDuration = 100ms;
    // A 5 s bound, far above the 100 ms flush, so the wait has to end on completion.
    AppDelegate delegate(5s);

    const auto start = std::chrono::steady_clock::now();
    delegate.applicationWillTerminate();

    // At least 100 ms shows the delegate waited for the completion fired from the client's thread.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(client_->flushes, 1);
    EXPECT_TRUE(log_->contains(Level::notice, flushedLine));
    EXPECT_EQ(security_->cancellations, 1);
}

TEST_F(AppDelegateTest, TerminationGivesUpAfterTheBoundWhenTheFlushNeverCompletes)
{
    client_->flushCompletes = false;
    AppDelegate delegate(200ms);

    const auto start = std::chrono::steady_clock::now();
    delegate.applicationWillTerminate();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The held completion runs only after the wait is measured, so it cannot shorten it.
    client_->completeHeldFlushes();

    EXPECT_GE(waited, 200ms);
    // The upper bound tells giving up at 200 ms apart from waiting with no end.
    EXPECT_LT(waited, 5s);
    EXPECT_FALSE(log_->contains(Level::notice, flushedLine));
    // The error names the bound in milliseconds.
    EXPECT_TRUE(log_->contains(Level::error, "Tracking events were not flushed within 200 ms; quitting without them."));
}

TEST_F(AppDelegateTest, WithoutAClientTerminationNeitherFlushesNorWaitsNorLogs)
{
    // With client_ null the factory returns no client, so nothing is flushed; authorizations are
    // still cancelled.
    client_.reset();
    AppDelegate delegate(5s);

    const auto start = std::chrono::steady_clock::now();
    delegate.applicationWillTerminate();

    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(log_->records().empty());
    EXPECT_EQ(security_->cancellations, 1);
}

} // namespace
} // namespace app
