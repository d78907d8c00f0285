// Tracks events with consecutive indices, says so on standard output, then either waits to be
// killed or flushes and ends.
#include "platform/analytics/Analytics.h"

#include <unistd.h>

#include <chrono>
#include <future>
#include <iostream>
#include <string>

// Takes the port, first index, event count, then wait or flush, and an optional flushAt.
int main(int argc, char** argv)
{
    const std::string usage = "usage: analytics_track_probe <port> <first index> <events> wait|flush [flush at]\n";
    // Any other argument count, or a fourth argument other than wait or flush, prints the usage
    // and returns 64.
    if (argc < 5 || argc > 6) {
        std::cerr << usage;
        return 64;
    }
    const std::string then = argv[4];
    if (then != "wait" && then != "flush") {
        std::cerr << usage;
        return 64;
    }
    platform::analytics::Configuration configuration;
    configuration.writeKey = "testWriteKey";
    configuration.applicationIdentifier = "com.quorvel.AnalyticsTest";
    configuration.scheme = "http";
    configuration.host = "127.0.0.1";
    configuration.port = std::stoi(argv[1]);
    // Without a fifth argument, flushAt is a million and the interval an hour, so the client sends
    // nothing on its own during a test.
    configuration.flushAt = argc == 6 ? std::stoul(argv[5]) : 1'000'000;
    configuration.flushInterval = std::chrono::hours(1);
    platform::analytics::Analytics client(configuration);
    const int first = std::stoi(argv[2]);
    const int events = std::stoi(argv[3]);
    for (int index = first; index < first + events; ++index) {
        client.track("Indexed", nlohmann::ordered_json{{"index", index}});
    }
    // endl flushes standard output, so the parent's readLine sees the line at once.
    std::cout << "tracked" << std::endl;
    if (then == "flush") {
        // Blocks until the flush callback fires, so the process ends only after the client reports
        // the flush done.
        std::promise<void> flushed;
        client.flush([&] { flushed.set_value(); });
        flushed.get_future().wait();
        return 0;
    }
    // In wait mode the process sleeps in pause until a signal ends it, which is what the kill test
    // relies on.
    while (true) {
        ::pause();
    }
}
