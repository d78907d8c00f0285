#include "platform/analytics/tests/ClientFixture.h"

#include <atomic>
#include <thread>

namespace platform::analytics::testing {
namespace {

using FlushTest = ClientFixture;

TEST_F(FlushTest, CompletionRunsOnTheClientThreadAfterDeliveryWhileTheCallerWaits)
{
    Collector collector;
    Analytics client(configuration(collector.port()));
    trackIndexed(client, 0, 7);

    std::binary_semaphore done{0};
    std::thread::id completionThread;
    std::size_t deliveredAtCompletion = 0;
    client.flush([&] {
        completionThread = std::this_thread::get_id();
        deliveredAtCompletion = collector.deliveredEvents().size();
        done.release();
    });
    ASSERT_TRUE(done.try_acquire_for(std::chrono::seconds(30)));

    EXPECT_NE(completionThread, std::this_thread::get_id());
    EXPECT_EQ(deliveredAtCompletion, 7u);
}

TEST_F(FlushTest, FlushEndsWhenTheCollectorNeverAnswers)
{
    Collector collector;
    collector.answer([](std::size_t) { return Answer{200, {}, true}; });
    auto settings = configuration(collector.port());
    settings.requestTimeout = std::chrono::milliseconds(300);
    Analytics client(settings);
    client.track("Unanswered");
    flushAndWait(client);
    EXPECT_TRUE(collector.deliveredEvents().empty());
}

TEST_F(FlushTest, ClientDestroyedWhileARequestHangsStillCompletesWaitingFlushes)
{
    Collector collector;
    collector.answer([](std::size_t) { return Answer{200, {}, true}; });
    std::atomic<int> completed{0};
    {
        auto settings = configuration(collector.port());
        settings.requestTimeout = std::chrono::minutes(10);
        Analytics client(settings);
        client.track("Unanswered");
        client.flush([&] { ++completed; });
        ASSERT_TRUE(collector.waitForRequests(1));
        client.flush([&] { ++completed; });
    }
    EXPECT_EQ(completed, 2);
}

TEST_F(FlushTest, FlushWithNothingQueuedCompletes)
{
    Analytics client(configuration(unusedPort()));
    flushAndWait(client);
}

} // namespace
} // namespace platform::analytics::testing
