// The cost of `track` on the caller's thread while the client uploads to a loopback collector, the
// time to deliver 10,000 events to it, and the most the queue holds on disk during a flood.
#include "platform/analytics/Analytics.h"
#include "platform/analytics/tests/Collector.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <semaphore>
#include <thread>
#include <vector>

using platform::analytics::Analytics;
using platform::analytics::Configuration;
using platform::analytics::testing::Collector;

namespace {

// Events per measurement: the caller-thread benchmark runs this many iterations, one event each,
// and each delivery run tracks this many.
constexpr int eventCount = 10'000;

/// A fresh data folder for the queue, and settings that aim the client at the collector with
/// every other setting at its default.
Configuration configuration(int port)
{
    Configuration result;
    result.writeKey = "benchWriteKey";
    result.applicationIdentifier = "com.quorvel.AnalyticsBench";
    result.applicationName = "AnalyticsBench";
    result.applicationVersion = "1.0";
    result.scheme = "http";
    result.host = "127.0.0.1";
    // Plain http to the loopback collector on the port it chose. Every setting not named here
    // keeps its default, including the queue bound reported later.
    result.port = port;
    return result;
}

nlohmann::ordered_json properties(int index)
{
    // Edge availability alternates with the index, so neighbouring events differ.
    return {{"defaultBrowser", "com.google.Chrome"},
            {"chromeAvailable", true},
            {"edgeAvailable", index % 2 == 0},
            {"firefoxAvailable", true}};
}

void flushAndWait(Analytics& client)
{
    // Starts at zero, so `acquire` blocks until the flush's completion callback releases it.
    std::binary_semaphore done{0};
    client.flush([&] { done.release(); });
    done.acquire();
}

void BM_TrackOnCallerThread(benchmark::State& state)
{
    platform::testing::TemporaryFolder data;
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    Collector collector;
    std::vector<double> micros;
    micros.reserve(eventCount);
    {
        Analytics client(configuration(collector.port()));
        int index = 0;
        for (auto _ : state) {
            // Only the `track` call itself is timed. Upload work elsewhere shows up only as far as
            // it slows the caller.
            const auto start = std::chrono::steady_clock::now();
            client.track("Installer Started", properties(index++));
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        flushAndWait(client);
    }
    std::sort(micros.begin(), micros.end());
    // Percentiles by index into the sorted samples: with 10,000 samples, the median is element
    // 5,000 and p99 is element 9,900.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
}
BENCHMARK(BM_TrackOnCallerThread)->Iterations(eventCount)->Unit(benchmark::kMicrosecond);

void BM_Deliver10000Events(benchmark::State& state)
{
    for (auto _ : state) {
        // Folder and collector setup is left out of the timing. What is timed is the client's
        // construction, tracking, flush, delivery wait and destruction.
        state.PauseTiming();
        platform::testing::TemporaryFolder data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Collector collector;
        state.ResumeTiming();
        {
            Analytics client(configuration(collector.port()));
            for (int index = 0; index < eventCount; ++index) {
                client.track("Installer Started", properties(index));
            }
            flushAndWait(client);
            if (!collector.waitForDelivered(eventCount)) {
                // Delivery that times out marks the run as failed rather than reporting a rate for
                // it.
                state.SkipWithError("not every event was delivered");
            }
        }
        state.PauseTiming();
        // The request count is read with timing paused, so it does not add to the delivery time.
        state.counters["requests"] = static_cast<double>(collector.requests().size());
        state.ResumeTiming();
    }
    // The rate counter divides by elapsed time: three iterations of 10,000 events count 30,000
    // events over the total time.
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(eventCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Deliver10000Events)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Deliver10000EventsFromTwoClients(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        platform::testing::TemporaryFolder data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Collector collector;
        state.ResumeTiming();
        {
            // Two clients on one queue, as two instances of the application: one of them sends.
            Analytics first(configuration(collector.port()));
            Analytics second(configuration(collector.port()));
            // The second client tracks indexes 0–4,999 on its own thread while the first tracks
            // 5,000–9,999, so both fill the one queue at once.
            std::thread other([&] {
                for (int index = 0; index < eventCount / 2; ++index) {
                    second.track("Installer Started", properties(index));
                }
            });
            for (int index = eventCount / 2; index < eventCount; ++index) {
                first.track("Installer Started", properties(index));
            }
            other.join();
            // Both clients are flushed before waiting, since either may hold events not yet sent.
            flushAndWait(second);
            flushAndWait(first);
            if (!collector.waitForDelivered(eventCount)) {
                state.SkipWithError("not every event was delivered");
            }
        }
        state.PauseTiming();
        // Once `waitForDelivered` has succeeded, a count other than 10,000 can only come from an
        // event delivered more than once.
        if (collector.deliveredEvents().size() != eventCount) {
            state.SkipWithError("an event was delivered twice");
        }
        state.ResumeTiming();
    }
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(eventCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Deliver10000EventsFromTwoClients)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The bytes of every file under the folder; files that vanish while it is walked count for nothing.
std::uintmax_t bytesOnDisk(const std::filesystem::path& folder)
{
    std::uintmax_t total = 0;
    std::error_code error;
    // The error-code overloads keep a file that vanishes mid-walk from throwing. An error on the
    // walk itself ends it with the total so far.
    for (std::filesystem::recursive_directory_iterator item(folder, error), end; !error && item != end;
         item.increment(error)) {
        std::error_code ignored;
        if (item->is_regular_file(ignored)) {
            const auto size = item->file_size(ignored);
            // A file whose size cannot be read adds nothing.
            total += ignored ? 0 : size;
        }
    }
    return total;
}

void BM_QueuePeakWhileTracking100000Events(benchmark::State& state)
{
    constexpr int floodCount = 100'000;
    for (auto _ : state) {
        platform::testing::TemporaryFolder data;
        ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        Collector collector;
        const auto settings = configuration(collector.port());
        // The queue folder the sampler measures, beneath the data folder and the application
        // identifier.
        const auto queue = data / settings.applicationIdentifier / "analytics";
        std::atomic<bool> sampling{true};
        std::uintmax_t peak = 0;
        // Samples the folder size continuously on another thread. `peak` is written only by the
        // sampler and is read only after `join`.
        std::thread sampler([&] {
            while (sampling) {
                peak = std::max(peak, bytesOnDisk(queue));
            }
        });
        {
            Analytics client(settings);
            for (int index = 0; index < floodCount; ++index) {
                client.track("Installer Started", properties(index));
            }
            flushAndWait(client);
        }
        // Stopped only after the client is destroyed, so the peak covers tracking, flushing and
        // shutdown.
        sampling = false;
        sampler.join();
        state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
        // The configured bound is reported beside the peak, in the same unit, so the two can be
        // compared.
        state.counters["bound_MiB"] = static_cast<double>(settings.maxQueueBytes) / (1024.0 * 1024.0);
        state.counters["delivered"] = static_cast<double>(collector.deliveredEvents().size());
    }
}
// One iteration repeated five times, each with its own folder, collector and client.
BENCHMARK(BM_QueuePeakWhileTracking100000Events)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
