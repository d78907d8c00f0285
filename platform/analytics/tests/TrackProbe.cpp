// Tracks a number of events, says so on standard output and waits to be killed.
#include "platform/analytics/Analytics.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: analytics_track_probe <port> <events>\n";
        return 64;
    }
    platform::analytics::Configuration configuration;
    configuration.writeKey = "testWriteKey";
    configuration.applicationIdentifier = "com.quorvel.AnalyticsTest";
    configuration.scheme = "http";
    configuration.host = "127.0.0.1";
    configuration.port = std::stoi(argv[1]);
    configuration.flushAt = 1'000'000;
    configuration.flushInterval = std::chrono::hours(1);
    platform::analytics::Analytics client(configuration);
    const int events = std::stoi(argv[2]);
    for (int index = 0; index < events; ++index) {
        client.track("Indexed", nlohmann::ordered_json{{"index", index}});
    }
    std::cout << "tracked" << std::endl;
    while (true) {
        ::pause();
    }
}
