#include "platform/analytics/tests/ClientFixture.h"
#include "platform/analytics/tests/ProbeProcess.h"

#include <sys/wait.h>

#include <fstream>

namespace platform::analytics::testing {
namespace {

using platform::log::Level;
using PersistenceTest = ClientFixture;

/// Runs the probe until it has tracked its events, then kills it with SIGKILL.
void trackInAProcessThatIsKilled(int port, int events)
{
    ProbeProcess probe({std::to_string(port), "0", std::to_string(events), "wait"});
    ASSERT_EQ(probe.readLine(), "tracked");
    ASSERT_TRUE(WIFSIGNALED(probe.kill()));
}

TEST_F(PersistenceTest, EventsOfAKilledProcessAreDeliveredAtTheNextStart)
{
    Collector collector;
    trackInAProcessThatIsKilled(collector.port(), 10);
    EXPECT_TRUE(collector.requests().empty());

    Analytics client(configuration(collector.port()));
    ASSERT_TRUE(collector.waitForDelivered(10)) << "queued events go out at start without a flush";
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 10));

    client.track("After Restart");
    flushAndWait(client);
    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events.back().at("anonymousId"), events.front().at("anonymousId"))
        << "the anonymous id survives the restart";
}

TEST_F(PersistenceTest, DiskBoundDropsTheOldestEvents)
{
    auto capture = platform::log::CapturingSink::install();
    const int port = unusedPort();
    auto settings = configuration(port);
    settings.maxQueueBytes = 16 * 1024;
    {
        Analytics client(settings);
        for (int from = 0; from < 100; from += 10) {
            trackIndexed(client, from, from + 10, std::string(500, 'x'));
            flushAndWait(client);
        }
    }
    std::uintmax_t bytes = 0;
    std::size_t kept = 0;
    for (const auto& item : std::filesystem::directory_iterator(queueFolder() / "batches")) {
        bytes += std::filesystem::file_size(item.path());
        std::ifstream input(item.path());
        for (std::string line; std::getline(input, line);) {
            ++kept;
        }
    }
    EXPECT_LE(bytes, settings.maxQueueBytes);
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, 100u);
    EXPECT_TRUE(capture->contains(Level::error, "Analytics queue is full; dropped the 10 oldest events."));

    Collector collector(port);
    Analytics client(settings);
    ASSERT_TRUE(collector.waitForDelivered(kept));
    const int first = 100 - static_cast<int>(kept);
    EXPECT_EQ(indices(collector.deliveredEvents()), range(first, 100)) << "the newest events are kept";
}

TEST_F(PersistenceTest, UnreadableLineLeftByACrashIsSkipped)
{
    auto capture = platform::log::CapturingSink::install();
    std::filesystem::create_directories(queueFolder());
    std::ofstream(queueFolder() / "pending.jsonl")
        << R"({"type":"track","event":"Before Crash","messageId":"A","anonymousId":"B","timestamp":"T"})" << '\n'
        << R"({"type":"track","event":"Cut Sh)";

    Collector collector;
    Analytics client(configuration(collector.port()));
    ASSERT_TRUE(collector.waitForDelivered(1));
    flushAndWait(client);

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event"), "Before Crash");
    EXPECT_TRUE(capture->contains(Level::error, "Skipped 1 unreadable analytics events."));
}

} // namespace
} // namespace platform::analytics::testing
