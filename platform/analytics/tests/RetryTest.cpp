/*
 * Tests how the client handles each HTTP status and Retry-After value: whether a batch is
 * delivered, dropped with an error log, or kept and sent again, and when. RetryTest gives the
 * client a clock that the test moves by hand and a one-hour back-off. As a result, any second
 * request comes only from an explicit flush, and Retry-After delays can be checked right at their
 * edge. The answer table drives one loop that uses a fresh collector and client per row. The other
 * tests check the X-Retry-Count header, a real one-second pause after Retry-After: 0, and recovery
 * once a dead collector comes up.
 */
#include "platform/analytics/tests/ClientFixture.h"

#include <atomic>
#include <set>

namespace platform::analytics::testing {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;

// The expected fate of the batch after the collector's first answer.
enum class Outcome { delivered, retried, dropped };

/// One answer of the collector to the first upload, and what the client makes of it.
struct AnswerCase {
    int status;
    /// The Retry-After header, if any.
    const char* retryAfter;
    Outcome outcome;
    /// For a retried batch: the least delay before a flush sends it again (none: at once).
    std::optional<std::chrono::milliseconds> leastDelay;
};

std::string describe(const AnswerCase& c)
{
    return std::to_string(c.status) + (c.retryAfter ? std::string(" Retry-After: ") + c.retryAfter : "");
}

std::set<std::string> messageIds(const ReceivedRequest& request)
{
    std::set<std::string> ids;
    const auto body = request.json();
    for (const auto& event : body.at("batch")) {
        ids.insert(event.at("messageId").get<std::string>());
    }
    return ids;
}

// Redirects, 408, 410, 429, 460 and 5xx statuses other than 501 and 505 are retried; the other 4xx
// statuses, 501 and 505 drop the batch. Retry-After 0 is raised to 1 s, 86400 is capped at 300 s,
// and a value that cannot be read adds no wait.
const AnswerCase answerCases[] = {
    {200, nullptr, Outcome::delivered, {}},
    {204, nullptr, Outcome::delivered, {}},
    {301, nullptr, Outcome::retried, {}},
    {307, nullptr, Outcome::retried, {}},
    {400, nullptr, Outcome::dropped, {}},
    {401, nullptr, Outcome::dropped, {}},
    {403, nullptr, Outcome::dropped, {}},
    {404, nullptr, Outcome::dropped, {}},
    {408, nullptr, Outcome::retried, {}},
    {410, nullptr, Outcome::retried, {}},
    {413, nullptr, Outcome::dropped, {}},
    {422, nullptr, Outcome::dropped, {}},
    {429, "0", Outcome::retried, 1s},
    {429, "7", Outcome::retried, 7s},
    {429, "86400", Outcome::retried, 300s},
    {429, "Tue, 14 Nov 2023 22:13:30 GMT", Outcome::retried, 1s},
    {429, "soon", Outcome::retried, {}},
    {429, nullptr, Outcome::retried, {}},
    {460, nullptr, Outcome::retried, {}},
    {500, nullptr, Outcome::retried, {}},
    {501, nullptr, Outcome::dropped, {}},
    {502, nullptr, Outcome::retried, {}},
    {503, "2", Outcome::retried, 2s},
    {504, nullptr, Outcome::retried, {}},
    {505, nullptr, Outcome::dropped, {}},
    {599, nullptr, Outcome::retried, {}},
};

class RetryTest : public ClientFixture {
protected:
    /// A client whose retry clock stands still unless moved on, and whose own back-off never ends
    /// within a test: only flushes send, so each send is the test's doing.
    Configuration stillConfiguration(int port)
    {
        auto settings = configuration(port);
        settings.retryBase = std::chrono::hours(1);
        settings.retryCap = std::chrono::hours(1);
        // The clock stands at start_ until moveClockTo changes elapsed_. elapsed_ is atomic
        // because the lambda may be called on a thread other than the test's.
        settings.clock = [this] { return start_ + elapsed_.load(); };
        return settings;
    }

    void moveClockTo(std::chrono::milliseconds elapsed) { elapsed_ = elapsed; }

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<std::chrono::milliseconds> elapsed_{0ms};
};

TEST_F(RetryTest, EachAnswerDeliversRetriesOrDropsTheBatch)
{
    auto capture = platform::log::CapturingSink::install();
    for (const auto& c : answerCases) {
        SCOPED_TRACE(describe(c));
        capture->clear();
        moveClockTo(0ms);
        Collector collector;
        // Only the first request gets the case's status and every later one gets 200, so the first
        // retry always succeeds.
        collector.answer([&](std::size_t index) {
            Answer answer{index == 0 ? c.status : 200};
            if (index == 0 && c.retryAfter) {
                answer.headers["Retry-After"] = c.retryAfter;
            }
            // Redirect answers carry a Location that points back at the same collector.
            if (index == 0 && c.status >= 300 && c.status < 400) {
                answer.headers["Location"] = "http://127.0.0.1:" + std::to_string(collector.port()) + "/moved";
            }
            return answer;
        });
        Analytics client(stillConfiguration(collector.port()));
        trackIndexed(client, 0, 2);
        flushAndWait(client);
        ASSERT_EQ(collector.requests().size(), 1u);
        EXPECT_EQ(collector.requests()[0].header("X-Retry-Count"), "") << "a first attempt is no retry";

        switch (c.outcome) {
        case Outcome::delivered:
            EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 2));
            flushAndWait(client);
            EXPECT_EQ(collector.requests().size(), 1u) << "a delivered batch is not sent again";
            break;
        case Outcome::dropped:
            EXPECT_TRUE(capture->contains(Level::error, "The analytics service refused a batch of 2 events with status " +
                                                            std::to_string(c.status) + "; dropped it."));
            trackIndexed(client, 2, 3);
            flushAndWait(client);
            ASSERT_EQ(collector.requests().size(), 2u);
            EXPECT_EQ(indices(collector.deliveredEvents()), range(2, 3)) << "only the next event goes";
            EXPECT_EQ(collector.requests()[1].header("X-Retry-Count"), "");
            break;
        case Outcome::retried:
            // Checks the edge of the delay: 1 ms short of it, a flush sends nothing, and exactly
            // at it the retry goes. For example, Retry-After 7 moves the clock to 6999 ms, then to
            // 7000 ms.
            if (c.leastDelay) {
                moveClockTo(*c.leastDelay - 1ms);
                flushAndWait(client);
                EXPECT_EQ(collector.requests().size(), 1u) << "sent again before the delay the service asked for";
                moveClockTo(*c.leastDelay);
            }
            flushAndWait(client);
            ASSERT_EQ(collector.requests().size(), 2u);
            // The retry must carry the same events, so both requests are compared by message id.
            EXPECT_EQ(messageIds(collector.requests()[1]), messageIds(collector.requests()[0]));
            EXPECT_EQ(collector.requests()[1].header("X-Retry-Count"), "1");
            EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 2));
            break;
        }
    }
}

TEST_F(RetryTest, RetryCountGrowsWithEachRetryOfTheSameBatchAndStartsOverAfterADelivery)
{
    Collector collector;
    // Three 503 answers and then 200: the batch goes four times with counts none, 1, 2 and 3. The
    // batch tracked after that delivery starts again without a count.
    collector.answer([](std::size_t index) { return Answer{index < 3 ? 503 : 200}; });
    Analytics client(stillConfiguration(collector.port()));
    trackIndexed(client, 0, 2);
    // One flush per attempt, because the still clock and the hour-long back-off keep the client
    // from retrying on its own.
    for (int attempt = 0; attempt < 4; ++attempt) {
        flushAndWait(client);
    }
    trackIndexed(client, 2, 3);
    flushAndWait(client);

    std::vector<std::string> counts;
    for (const auto& request : collector.requests()) {
        counts.push_back(request.header("X-Retry-Count"));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"", "1", "2", "3", ""}));
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 3));
}

TEST_F(RetryTest, RetryAfterZeroWaitsASecondInRealTime)
{
    Collector collector;
    collector.answer([](std::size_t index) { return index == 0 ? Answer{429, {{"Retry-After", "0"}}} : Answer{200}; });
    // The real clock and default back-off are used here, so the retry after the pause happens
    // without a flush.
    Analytics client(configuration(collector.port()));
    trackIndexed(client, 0, 3);
    flushAndWait(client);
    // A flush during the service's requested pause ends without asking again.
    flushAndWait(client);
    EXPECT_EQ(collector.requests().size(), 1u);

    ASSERT_TRUE(collector.waitForDelivered(3));
    const auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The gap must be at least one second even though the service asked for zero.
    EXPECT_GE(requests[1].time - requests[0].time, std::chrono::seconds(1));
}

TEST_F(RetryTest, CollectorDownForAWhileLosesNothing)
{
    auto capture = platform::log::CapturingSink::install();
    // Nothing listens on this port yet, so every send fails at first.
    const int port = unusedPort();
    auto settings = configuration(port);
    settings.flushAt = 20;
    auto client = std::make_unique<Analytics>(settings);
    trackIndexed(*client, 0, 30);
    flushAndWait(*client);
    // Waits until a failed attempt shows up in the log, which proves sending was tried while the
    // collector was down.
    EXPECT_TRUE(eventually([&] { return !capture->texts("analytics").empty(); }));

    // A collector now listens on the same port, and the client's own retries must deliver all 30
    // events in order without another flush.
    Collector collector(port);
    ASSERT_TRUE(collector.waitForDelivered(30));
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 30));
    // Gone before the collector, which would otherwise wait for its idle connection.
    client.reset();
}

} // namespace
} // namespace platform::analytics::testing
