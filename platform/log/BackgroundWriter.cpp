#include "platform/log/BackgroundWriter.h"

namespace platform::log {

BackgroundWriter::BackgroundWriter(Write write) : write_(std::move(write)) {}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    arrived_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundWriter::post(std::span<const Record> records)
{
    if (records.empty())
        return;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: these lines are written by the caller, and logging goes on.
            write_(records);
            return;
        }
    }
    written_.wait(lock, [&] { return waiting_.size() < capacity || stopping_; });
    waiting_.insert(waiting_.end(), records.begin(), records.end());
    posted_ += records.size();
    // Only a thread that waits for its first line is woken; one that gathers looks again by itself.
    if (idle_ || waiting_.size() >= batchSize)
        arrived_.notify_one();
}

void BackgroundWriter::flush()
{
    std::unique_lock lock(mutex_);
    if (!thread_.joinable())
        return;
    const std::size_t target = posted_;
    hurry_ = true;
    arrived_.notify_one();
    written_.wait(lock, [&] { return done_ >= target; });
}

void BackgroundWriter::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        idle_ = true;
        arrived_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        idle_ = false;
        if (waiting_.empty())
            return;
        // Lines come in bursts (a request's, a page's): let the rest of the burst join this write.
        arrived_.wait_for(lock, gatherTime, [&] { return waiting_.size() >= batchSize || hurry_ || stopping_; });
        hurry_ = false;
        std::vector<Record> batch;
        batch.swap(waiting_);
        lock.unlock();
        written_.notify_all();
        try {
            write_(batch);
        } catch (...) {
            // A line that cannot be written is dropped, as a sink drops it; the thread goes on.
        }
        lock.lock();
        done_ += batch.size();
        written_.notify_all();
    }
}

} // namespace platform::log
