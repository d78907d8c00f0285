#pragma once

#include "platform/log/Sink.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace platform::log {

/// Lines that any thread hands over and one thread of its own writes, in their order: the caller
/// goes on at once, and lines logged close together are written together. The thread starts with the
/// first line. A caller that finds `capacity` lines waiting waits for room, so a flood of lines
/// cannot grow it without bound.
class BackgroundWriter {
public:
    using Write = std::function<void(std::span<const Record> records)>;

    /// How long the thread lets lines gather once one came, and how many it writes at most at once.
    static constexpr std::chrono::microseconds gatherTime{5000};
    static constexpr std::size_t batchSize = 256;
    static constexpr std::size_t capacity = 4096;

    explicit BackgroundWriter(Write write);
    /// Writes what still waits, then ends the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void post(std::span<const Record> records);
    /// Returns once every line posted before has been written.
    void flush();

private:
    void run();

    const Write write_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable written_;
    std::vector<Record> waiting_;
    /// Counts of lines posted and written, so that a flush knows when its lines are out.
    std::size_t posted_ = 0;
    std::size_t done_ = 0;
    /// The thread waits for a first line (and is woken by it) rather than gathering or writing.
    bool idle_ = false;
    bool hurry_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform::log
