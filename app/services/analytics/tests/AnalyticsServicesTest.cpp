#include "app/services/AppServiceKeys.h"
#include "app/services/analytics/AnalyticsRegistrations.h"
#include "app/services/analytics/MakeSegmentAnalytics.h"
#include "app/services/analytics/SegmentTracker.h"
#include "app/services/analytics/TrackingEvents.h"

#include "platform/analytics/tests/Collector.h"
#include "platform/di/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"
#include "qv/BuildSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <semaphore>

namespace app {
namespace {

using platform::PropertyList;
using platform::UserDefaults;
using platform::analytics::testing::Collector;
using platform::di::Container;
using platform::log::Level;

/// The standard user defaults live in a folder of this process, chosen before their first use.
UserDefaults& standardDefaults()
{
    static platform::testing::TemporaryFolder folder;
    static UserDefaults& defaults = []() -> UserDefaults& {
        ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        return UserDefaults::standard();
    }();
    return defaults;
}

class AnalyticsServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standardDefaults().removeObject(analyticsProxyDefaultsKey);
        ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        Container::shared().reset();
    }
    void TearDown() override
    {
        Container::shared().reset();
        standardDefaults().removeObject(analyticsProxyDefaultsKey);
        ::unsetenv("XDG_DATA_HOME");
    }

    /// Client settings whose service address is one that must never be reached: every request has
    /// to go through the proxy host to arrive.
    static platform::analytics::Configuration service(int port)
    {
        platform::analytics::Configuration configuration;
        configuration.scheme = "http";
        configuration.host = "service.invalid";
        configuration.port = port;
        configuration.retryBase = std::chrono::milliseconds(10);
        configuration.retryCap = std::chrono::milliseconds(100);
        return configuration;
    }

    static void flushAndWait(SegmentAnalyticsProtocol& client)
    {
        std::binary_semaphore done{0};
        client.flush([&] { done.release(); });
        ASSERT_TRUE(done.try_acquire_for(std::chrono::seconds(30))) << "the flush never completed";
    }

    platform::testing::TemporaryFolder data_;
};

TEST_F(AnalyticsServicesTest, ProxyHostComesFromTheUserDefaultOrIsTheMakersWebHost)
{
    struct Case {
        std::optional<PropertyList> stored;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, qv::build::makerWebHost},
        {PropertyList("analytics.example"), "analytics.example"},
        {PropertyList(8080), "8080"},
        {PropertyList(true), qv::build::makerWebHost},
        {PropertyList(""), ""},
    };
    for (const auto& [stored, expected] : cases) {
        if (stored) {
            standardDefaults().set(*stored, analyticsProxyDefaultsKey);
        } else {
            standardDefaults().removeObject(analyticsProxyDefaultsKey);
        }
        EXPECT_EQ(analyticsProxyHost(), expected);
    }
}

TEST_F(AnalyticsServicesTest, EventsGoToTheProxyHostUnderThePrefixWithTheBundlesWriteKey)
{
    Collector collector;
    standardDefaults().set(PropertyList("127.0.0.1"), analyticsProxyDefaultsKey);
    const auto client = makeSegmentAnalytics(platform::Bundle::main(), service(collector.port()));
    // Read once when the client is made: a later change waits for the next launch.
    standardDefaults().set(PropertyList("elsewhere.invalid"), analyticsProxyDefaultsKey);
    client->track("Installer Started", nlohmann::ordered_json{{"defaultBrowser", "com.google.Chrome"}});
    flushAndWait(*client);

    const auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/segment/tessaryinstaller/v1/batch");
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(collector.port()));
    EXPECT_EQ(requests[0].header("Authorization"), "Basic dGVzdFdyaXRlS2V5Og==");
    const auto body = requests[0].json();
    EXPECT_EQ(body.at("writeKey"), "testWriteKey");
    const auto& event = body.at("batch").at(0);
    EXPECT_EQ(event.at("event"), "Installer Started");
    EXPECT_EQ(event.at("context").at("app").at("namespace"), "com.quorvel.AnalyticsAppTest");
    EXPECT_EQ(event.at("context").at("app").at("version"), "9.8.7");
}

TEST_F(AnalyticsServicesTest, TrackerSendsEventNamesAndPropertiesThroughTheRegisteredClient)
{
    auto capture = platform::log::CapturingSink::install();
    Collector collector;
    standardDefaults().set(PropertyList("127.0.0.1"), analyticsProxyDefaultsKey);
    const auto client = makeSegmentAnalytics(platform::Bundle::main(), service(collector.port()));
    // Held weakly, so that the client (and its connection) goes before the collector does.
    Container::shared().registerFactory(keys::segmentAnalytics, [weak = std::weak_ptr(client)] { return weak.lock(); });

    SegmentTracker tracker;
    using namespace TrackingEvents;
    tracker.track(InstallationStartedEvent{{{true, false, true, true}}});
    tracker.track(InstallationCompletedEvent{});
    tracker.track(InstallerClosedEvent{{{Source::exitButton}}});
    EXPECT_EQ(tracker.analytics(), client);
    flushAndWait(*client);

    const auto events = collector.deliveredEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].at("event"), "Install Button Clicked");
    EXPECT_EQ(events[0].at("properties").dump(),
              R"({"chromeSelected":true,"edgeSelected":false,"firefoxSelected":true,"globalInstall":true})");
    EXPECT_EQ(events[1].at("event"), "Installation Completed");
    EXPECT_FALSE(events[1].contains("properties"));
    EXPECT_EQ(events[2].at("properties").dump(), R"({"source":"exitButton"})");
    EXPECT_EQ(capture->texts("app"),
              (std::vector<std::string>{"Tracking event logged [Install Button Clicked].",
                                        "Tracking event logged [Installation Completed].",
                                        "Tracking event logged [Installer Closed]."}));
    EXPECT_TRUE(capture->contains(Level::debug, "Tracking event logged [Installer Closed]."));
}

TEST_F(AnalyticsServicesTest, TrackerWithoutAClientOnlyLogs)
{
    auto capture = platform::log::CapturingSink::install();
    int made = 0;
    Container::shared().registerFactory(keys::segmentAnalytics, [&made] {
        ++made;
        return std::shared_ptr<SegmentAnalyticsProtocol>();
    });
    SegmentTracker tracker;
    EXPECT_EQ(made, 0) << "the client is resolved on the first event, not before";
    tracker.track(TrackingEvents::InstallSafariExtensionEvent{});
    tracker.track(TrackingEvents::InstallFirefoxExtensionEvent{});
    EXPECT_EQ(made, 1);

    const auto records = capture->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Level::debug);
    EXPECT_EQ(records[0].text, "Tracking event logged [Install Safari Extension Button Clicked].");
    EXPECT_EQ(records[1].text, "Tracking event logged [Install Firefox Extension Button Clicked].");
}

TEST_F(AnalyticsServicesTest, WithoutAWriteKeyThereIsNoClientAndNothingIsSent)
{
    auto capture = platform::log::CapturingSink::install();
    Collector collector;
    standardDefaults().set(PropertyList("127.0.0.1"), analyticsProxyDefaultsKey);
    const platform::testing::TemporaryFolder bundles;
    const auto bundleWith = [&](const std::string& name, const std::string& keyEntry) {
        const auto contents = bundles.path() / (name + ".app") / "Contents";
        std::filesystem::create_directories(contents);
        std::ofstream(contents / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.quorvel.AnalyticsAppTest</string>"
            << keyEntry << "</dict></plist>\n";
        return platform::Bundle(contents.parent_path());
    };
    for (const auto& bundle : {bundleWith("Missing", ""), bundleWith("Empty", "<key>QVSegmentWriteKey</key><string></string>")}) {
        const auto client = makeSegmentAnalytics(bundle, service(collector.port()));
        EXPECT_EQ(client, nullptr) << bundle.bundlePath();
        Container::shared().registerFactory(
            keys::segmentAnalytics, [&] { return makeSegmentAnalytics(bundle, service(collector.port())); });
        SegmentTracker().track(TrackingEvents::InstallationCompletedEvent{});
    }

    EXPECT_TRUE(collector.requests().empty());
    const auto texts = capture->texts("app");
    EXPECT_EQ(std::ranges::count(texts, "No analytics write key in this build; usage events are not sent."), 1);
    EXPECT_TRUE(capture->contains(Level::notice, "No analytics write key in this build; usage events are not sent."));
    EXPECT_EQ(std::ranges::count(texts, "Tracking event logged [Installation Completed]."), 2);
}

TEST_F(AnalyticsServicesTest, RegistrationsShareOneClientAndOneTracker)
{
    registerAnalyticsServices();
    auto& container = Container::shared();
    const auto client = container.resolve(keys::segmentAnalytics);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(container.resolve(keys::segmentAnalytics), client);
    const auto tracker = container.resolve(keys::segmentTracker);
    EXPECT_EQ(container.resolve(keys::segmentTracker), tracker);
    EXPECT_EQ(std::dynamic_pointer_cast<SegmentTracker>(tracker)->analytics(), client)
        << "the tracker resolves the same client";
}

} // namespace
} // namespace app
