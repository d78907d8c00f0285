/*
 * Tests two clients sharing one queue folder. First, an in-process client and a probe process each
 * track 300 events at the same time; every event must arrive exactly once, under one anonymous id,
 * with only one sender at a time. Second, when the client holding the sending role ends, the other
 * must send both clients' queued batches. Indices 0–299 and 1000–1299 show which client tracked an
 * event.
 */
#include "platform/analytics/tests/ClientFixture.h"
#include "platform/analytics/tests/ProbeProcess.h"

#include <sys/wait.h>

#include <algorithm>
#include <set>
#include <thread>

namespace platform::analytics::testing {
namespace {

using SharedQueueTest = ClientFixture;

// Events from two processes arrive in no fixed order, so indices are compared sorted against the
// two expected ranges joined.
std::vector<int> sorted(std::vector<int> values)
{
    std::ranges::sort(values);
    return values;
}

std::vector<int> concatenated(std::vector<int> first, const std::vector<int>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(SharedQueueTest, TwoProcessesSharingTheQueueDeliverEachEventOnce)
{
    Collector collector;
    auto settings = configuration(collector.port());
    settings.flushAt = 7;
    {
        Analytics client(settings);
        // Both track at once, in small batches, so that sealing races with the other's appends.
        ProbeProcess probe({std::to_string(collector.port()), "1000", "300", "flush", "5"});
        trackIndexed(client, 0, 300);
        ASSERT_EQ(probe.readLine(), "tracked");
        // The probe exits with 0 only after its flush callback has run.
        const int status = probe.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        flushAndWait(client);
    }
    ASSERT_TRUE(collector.waitForDelivered(600));

    const auto events = collector.deliveredEvents();
    EXPECT_EQ(sorted(indices(events)), concatenated(range(0, 300), range(1000, 1300)));
    std::set<std::string> messageIds;
    std::set<std::string> anonymousIds;
    for (const auto& event : events) {
        messageIds.insert(event.at("messageId").get<std::string>());
        anonymousIds.insert(event.at("anonymousId").get<std::string>());
    }
    EXPECT_EQ(messageIds.size(), events.size()) << "no event went twice";
    EXPECT_EQ(anonymousIds.size(), 1u) << "the clients share one anonymous id";
    EXPECT_EQ(collector.mostConcurrent(), 1u) << "one client sends at a time";
}

TEST_F(SharedQueueTest, WhenTheSendingClientEndsAnotherTakesOverItsBatches)
{
    // Nothing listens yet, so the batches of both clients stay queued.
    const int port = unusedPort();
    auto settings = configuration(port);
    // No retry of its own: a request cut short by its end would leave open whether it arrived.
    settings.retryBase = std::chrono::hours(1);
    settings.retryCap = std::chrono::hours(1);
    auto first = std::make_unique<Analytics>(settings);
    trackIndexed(*first, 0, 5);
    flushAndWait(*first);
    auto second = std::make_unique<Analytics>(settings);
    trackIndexed(*second, 5, 8);
    flushAndWait(*second);

    Collector collector(port);
    // Destroying the first client hands its batches to the second, whose flush then delivers
    // indices 0 to 7.
    first.reset();
    flushAndWait(*second);
    ASSERT_TRUE(collector.waitForDelivered(8));
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 8));
    // Gone before the collector, which would otherwise wait for its idle connection.
    second.reset();
}

} // namespace
} // namespace platform::analytics::testing
