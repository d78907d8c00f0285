#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::analytics {

/// Events sealed together for one upload, oldest first.
struct Batch {
    std::filesystem::path file;
    std::vector<std::string> events;
};

/// The on-disk queue. Tracked events are appended, one line each, to a pending file with a single
/// write, so a crash of the process loses none. The uploading thread seals the pending events into
/// batch files of bounded size, sends them oldest first and removes each once it is done with it.
/// The batch files together stay under a byte bound; the oldest are dropped first.
class DiskQueue {
public:
    DiskQueue(std::filesystem::path folder, std::uintmax_t maxBytes, std::size_t maxBatchBytes);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    /// Appends one serialised event; any thread. Returns the number of events now waiting for
    /// `seal`, or nothing when the event could not be written (logged).
    std::optional<std::size_t> append(std::string_view event);
    /// Events appended since the last seal.
    std::size_t pendingCount() const { return pendingCount_.load(); }

    /// Moves every pending event into batches, then enforces the bound. Uploading thread only, as
    /// are the members below.
    void seal();
    bool hasBatches() const { return !batches_.empty(); }
    /// The oldest batch, read from its file.
    std::optional<Batch> oldest();
    void remove(const Batch& batch);

    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        std::filesystem::path file;
        std::uintmax_t bytes;
        std::size_t events;
    };

    void openPending();
    bool splitSealing();
    bool writeBatch(const std::string& contents, std::size_t events);
    void enforceBound();

    std::filesystem::path folder_;
    std::filesystem::path batchFolder_;
    std::filesystem::path pendingFile_;
    std::filesystem::path sealingFile_;
    std::uintmax_t maxBytes_;
    std::size_t maxBatchBytes_;

    std::mutex pendingMutex_;
    int pendingDescriptor_ = -1;
    std::atomic<std::size_t> pendingCount_{0};

    std::deque<Entry> batches_;
    std::uintmax_t batchBytes_ = 0;
    std::uint64_t nextSequence_ = 1;
};

} // namespace platform::analytics
