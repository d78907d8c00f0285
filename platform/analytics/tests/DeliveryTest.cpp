#include "platform/analytics/tests/ClientFixture.h"

#include <regex>
#include <set>
#include <fstream>

namespace platform::analytics::testing {
namespace {

using DeliveryTest = ClientFixture;

TEST_F(DeliveryTest, EventsArriveInOrderInBatchesWithEveryField)
{
    Collector collector;
    auto settings = configuration(collector.port());
    settings.flushAt = 10;
    {
        Analytics client(settings);
        trackIndexed(client, 0, 24);
        client.track("Installation Completed");
        flushAndWait(client);
        ASSERT_TRUE(collector.waitForDelivered(25));
    }

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 25u);
    EXPECT_EQ(indices({events.begin(), events.begin() + 24}), range(0, 24));
    EXPECT_EQ(events.back().at("event"), "Installation Completed");
    EXPECT_FALSE(events.back().contains("properties")) << "an event without properties has none at all";

    std::string storedId;
    std::getline(std::ifstream(queueFolder() / "anonymous-id"), storedId);
    const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    const std::regex timestamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    std::set<std::string> messageIds;
    for (const auto& event : events) {
        EXPECT_EQ(event.at("type"), "track");
        EXPECT_EQ(event.at("anonymousId"), storedId);
        const auto messageId = event.at("messageId").get<std::string>();
        EXPECT_TRUE(std::regex_match(messageId, uuid)) << messageId;
        messageIds.insert(messageId);
        EXPECT_TRUE(std::regex_match(event.at("timestamp").get<std::string>(), timestamp)) << event.at("timestamp");
        const auto& context = event.at("context");
        EXPECT_EQ(context.at("library").at("name"), "qv-analytics");
        EXPECT_FALSE(context.at("library").at("version").get<std::string>().empty());
        EXPECT_EQ(context.at("app").at("name"), "Analytics Test");
        EXPECT_EQ(context.at("app").at("version"), "2.3.4");
        EXPECT_EQ(context.at("app").at("namespace"), applicationIdentifier);
        EXPECT_EQ(context.at("os").at("name"), "Linux");
        EXPECT_FALSE(context.at("locale").get<std::string>().empty());
    }
    EXPECT_EQ(messageIds.size(), 25u);

    const auto requests = collector.requests();
    EXPECT_LT(requests.size(), 25u) << "events travel in batches";
    EXPECT_EQ(collector.mostConcurrent(), 1u) << "one request at a time";
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/batch");
        EXPECT_EQ(request.header("Authorization"), "Basic dGVzdFdyaXRlS2V5Og==");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.body.rfind("{\"batch\":[", 0), 0u);
        const auto body = request.json();
        EXPECT_EQ(body.at("writeKey"), "testWriteKey");
        EXPECT_TRUE(std::regex_match(body.at("sentAt").get<std::string>(), timestamp));
    }
}

struct Trigger {
    const char* name;
    std::size_t flushAt;
    std::chrono::milliseconds interval;
    int events;
};

class TriggerTest : public ClientFixture, public ::testing::WithParamInterface<Trigger> {};

TEST_P(TriggerTest, UploadStartsWithoutAFlush)
{
    Collector collector;
    auto settings = configuration(collector.port());
    settings.flushAt = GetParam().flushAt;
    settings.flushInterval = GetParam().interval;
    Analytics client(settings);
    trackIndexed(client, 0, GetParam().events);
    ASSERT_TRUE(collector.waitForDelivered(static_cast<std::size_t>(GetParam().events)));
    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, GetParam().events));
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerTest,
                         ::testing::Values(Trigger{"TwentyQueuedEvents", 20, std::chrono::hours(1), 20},
                                           Trigger{"IntervalEnded", 1000, std::chrono::milliseconds(50), 3}),
                         [](const ::testing::TestParamInfo<Trigger>& parameter) { return std::string(parameter.param.name); });

TEST_F(DeliveryTest, RequestHookRewritesEveryRequestBeforeItIsSent)
{
    Collector collector;
    auto settings = configuration(1);
    settings.host = "unreachable.invalid";
    const std::string target = "http://127.0.0.1:" + std::to_string(collector.port()) + "/proxy/v1/batch";
    std::string originalUrl;
    settings.requestHook = [&](HttpRequest request) {
        originalUrl = request.url.value_or("");
        request.url = target;
        request.headers["X-Rewritten"] = "yes";
        return request;
    };
    Analytics client(settings);
    client.track("Hooked");
    flushAndWait(client);

    const auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(originalUrl, "http://unreachable.invalid:1/v1/batch");
    EXPECT_EQ(requests[0].path, "/proxy/v1/batch");
    EXPECT_EQ(requests[0].header("X-Rewritten"), "yes");
    EXPECT_EQ(requests[0].json().at("batch").at(0).at("event"), "Hooked");
}

TEST_F(DeliveryTest, AFloodOfLargeEventsArrivesWholeInBodiesUnderTheLimit)
{
    // Quotes, backslashes and control characters grow when serialised: about 29 KB per event.
    std::string padding;
    for (int index = 0; index < 2'900; ++index) {
        padding += "\"\\\x01";
    }
    Collector collector;
    auto settings = configuration(collector.port());
    settings.flushAt = 20;
    Analytics client(settings);
    trackIndexed(client, 0, 200, padding);
    flushAndWait(client);
    ASSERT_TRUE(collector.waitForDelivered(200));

    const auto events = collector.deliveredEvents();
    EXPECT_EQ(indices(events), range(0, 200)) << "each event once, in order";
    for (const auto& event : events) {
        ASSERT_EQ(event.at("properties").at("padding"), padding);
    }
    for (const auto& request : collector.requests()) {
        EXPECT_LE(request.body.size(), Analytics::maxBatchBytes);
        EXPECT_EQ(request.status, 200) << "the service takes every batch";
    }
}

TEST_F(DeliveryTest, ABatchLeftTooLargeByAnEarlierRunGoesOutInBodiesUnderTheLimit)
{
    // An earlier version sealed up to 500 KiB per batch; 17 events of 30 KB make such a batch.
    std::filesystem::create_directories(queueFolder() / "batches");
    {
        std::ofstream batch(queueFolder() / "batches" / "00000000000000000007.jsonl", std::ios::binary);
        for (int index = 0; index < 17; ++index) {
            batch << nlohmann::json{{"type", "track"}, {"event", "Indexed"}, {"messageId", std::to_string(index)},
                                    {"anonymousId", "A"}, {"timestamp", "T"},
                                    {"properties", {{"index", index}, {"padding", std::string(30'000, 'x')}}}}
                         .dump()
                  << '\n';
        }
    }
    Collector collector;
    Analytics client(configuration(collector.port()));
    ASSERT_TRUE(collector.waitForDelivered(17));
    flushAndWait(client);

    EXPECT_EQ(indices(collector.deliveredEvents()), range(0, 17));
    const auto requests = collector.requests();
    EXPECT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_LE(request.body.size(), Analytics::maxBatchBytes);
    }
}

TEST_F(DeliveryTest, WithoutAWriteKeyThereIsNoClient)
{
    Collector collector;
    auto settings = configuration(collector.port());
    settings.writeKey.clear();
    EXPECT_THROW(Analytics{settings}, std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(queueFolder()));
    EXPECT_TRUE(collector.requests().empty());
}

TEST_F(DeliveryTest, EventLargerThan32KBIsDroppedWithALogLine)
{
    auto capture = platform::log::CapturingSink::install();
    Collector collector;
    Analytics client(configuration(collector.port()));
    client.track("Big", nlohmann::ordered_json{{"blob", std::string(40 * 1024, 'x')}});
    client.track("Small", nlohmann::ordered_json{{"blob", std::string(30 * 1024, 'x')}});
    flushAndWait(client);

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("event"), "Small");
    EXPECT_TRUE(capture->contains(platform::log::Level::error,
                                  "The analytics event Big is larger than 32 KB; dropped it."));
}

} // namespace
} // namespace platform::analytics::testing
