#pragma once

#include "platform/analytics/Analytics.h"
#include "platform/analytics/tests/Collector.h"
#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <semaphore>

namespace platform::analytics::testing {

inline constexpr const char* applicationIdentifier = "com.quorvel.AnalyticsTest";

/// A private data folder per test, and a client configuration aimed at a loopback collector with
/// delays shrunk so that retries happen at once.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    static Configuration configuration(int port)
    {
        Configuration result;
        result.writeKey = "testWriteKey";
        result.applicationIdentifier = applicationIdentifier;
        result.applicationName = "Analytics Test";
        result.applicationVersion = "2.3.4";
        result.scheme = "http";
        result.host = "127.0.0.1";
        result.port = port;
        result.flushAt = 1000;
        result.flushInterval = std::chrono::hours(1);
        result.retryBase = std::chrono::milliseconds(10);
        result.retryCap = std::chrono::milliseconds(100);
        result.requestTimeout = std::chrono::seconds(5);
        return result;
    }

    std::filesystem::path queueFolder() const { return data_ / applicationIdentifier / "analytics"; }

    /// A loopback port on which nothing listens (until a collector is started on it).
    static int unusedPort()
    {
        const Collector probe;
        return probe.port();
    }

    /// Flushes and waits for the completion, as the application does at termination.
    static void flushAndWait(Analytics& client)
    {
        std::binary_semaphore done{0};
        client.flush([&] { done.release(); });
        ASSERT_TRUE(done.try_acquire_for(std::chrono::seconds(30))) << "the flush never completed";
    }

    static void trackIndexed(Analytics& client, int from, int to, const std::string& padding = {})
    {
        for (int index = from; index < to; ++index) {
            nlohmann::ordered_json properties{{"index", index}};
            if (!padding.empty()) {
                properties["padding"] = padding;
            }
            client.track("Indexed", properties);
        }
    }

    static std::vector<int> indices(const std::vector<nlohmann::json>& events)
    {
        std::vector<int> result;
        for (const auto& event : events) {
            result.push_back(event.at("properties").at("index").get<int>());
        }
        return result;
    }

    static std::vector<int> range(int from, int to)
    {
        std::vector<int> result;
        for (int index = from; index < to; ++index) {
            result.push_back(index);
        }
        return result;
    }

    platform::testing::TemporaryFolder data_;
};

} // namespace platform::analytics::testing
