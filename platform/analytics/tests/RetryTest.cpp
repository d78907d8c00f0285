#include "platform/analytics/tests/ClientFixture.h"

#include <set>

namespace platform::analytics::testing {
namespace {

using platform::log::Level;
using RetryTest = ClientFixture;

std::set<std::string> messageIds(const ReceivedRequest& request)
{
    std::set<std::string> ids;
    const auto body = request.json();
    for (const auto& event : body.at("batch")) {
        ids.insert(event.at("messageId").get<std::string>());
    }
    return ids;
}

class RetriedAnswerTest : public ClientFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RetriedAnswerTest, BatchIsSentAgainAndDeliveredOnce)
{
    Collector collector;
    collector.answer([](std::size_t index) { return Answer{index == 0 ? GetParam() : 200}; });
    Analytics client(configuration(collector.port()));
    trackIndexed(client, 0, 5);
    flushAndWait(client);
    ASSERT_TRUE(collector.waitForDelivered(5));

    const auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].status, GetParam());
    EXPECT_EQ(messageIds(requests[0]), messageIds(requests[1])) << "the retry carries the same message ids";
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 5));
}

INSTANTIATE_TEST_SUITE_P(Statuses, RetriedAnswerTest, ::testing::Values(500, 503, 408));

class RefusedAnswerTest : public ClientFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedAnswerTest, BatchIsDroppedAndTheNextOneDelivered)
{
    auto capture = platform::log::CapturingSink::install();
    Collector collector;
    collector.answer([](std::size_t index) { return Answer{index == 0 ? GetParam() : 200}; });
    Analytics client(configuration(collector.port()));
    trackIndexed(client, 0, 3);
    flushAndWait(client);
    trackIndexed(client, 3, 5);
    flushAndWait(client);

    EXPECT_EQ(collector.requests().size(), 2u);
    EXPECT_EQ(indices(collector.deliveredEvents()), range(3, 5));
    EXPECT_TRUE(capture->contains(Level::error, "The analytics service refused a batch of 3 events with status " +
                                                    std::to_string(GetParam()) + "; dropped it."));
}

INSTANTIATE_TEST_SUITE_P(Statuses, RefusedAnswerTest, ::testing::Values(400, 401, 413));

TEST_F(RetryTest, TooManyRequestsWaitsAsLongAsRetryAfterSays)
{
    Collector collector;
    collector.answer([](std::size_t index) {
        return index == 0 ? Answer{429, {{"Retry-After", "1"}}} : Answer{200};
    });
    Analytics client(configuration(collector.port()));
    trackIndexed(client, 0, 3);
    flushAndWait(client);
    // A flush during the service's requested pause ends without asking again.
    flushAndWait(client);
    EXPECT_EQ(collector.requests().size(), 1u);

    ASSERT_TRUE(collector.waitForDelivered(3));
    const auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1].time - requests[0].time, std::chrono::seconds(1));
}

TEST_F(RetryTest, CollectorDownForAWhileLosesNothing)
{
    auto capture = platform::log::CapturingSink::install();
    const int port = unusedPort();
    auto settings = configuration(port);
    settings.flushAt = 20;
    Analytics client(settings);
    trackIndexed(client, 0, 30);
    flushAndWait(client);
    EXPECT_TRUE(eventually([&] { return !capture->texts("analytics").empty(); }));

    Collector collector(port);
    ASSERT_TRUE(collector.waitForDelivered(30));
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 30));
}

} // namespace
} // namespace platform::analytics::testing
