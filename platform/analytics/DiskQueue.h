#pragma once

#include "platform/analytics/LockFile.h"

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

/// The on-disk queue, which several clients (in one process or several) may share. Tracked events
/// are appended, one line each, to a pending file with a single write, so a crash of the process
/// loses none. One client at a time owns the queue: it seals the pending events of every client
/// into batch files of bounded size, sends them oldest first and removes each once it is done with
/// it, so each event goes out once. The batch files together stay under a byte bound; the oldest
/// are dropped first.
class DiskQueue {
public:
    DiskQueue(std::filesystem::path folder, std::uintmax_t maxBytes, std::size_t maxBatchBytes);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    /// Appends one serialised event; any thread. Returns the number of events this client appended
    /// since its last seal, or nothing when the event could not be written (logged).
    std::optional<std::size_t> append(std::string_view event);
    /// Events this client appended since its last seal.
    std::size_t pendingCount() const { return pendingCount_.load(); }

    /// Makes this client the queue's owner unless another client is; on becoming it, takes on the
    /// batches left on disk. True while this client owns the queue. Uploading thread only, as are
    /// the members below, which only an owner may call.
    bool acquire();
    /// Moves every pending event into batches, then enforces the bound.
    void seal();
    bool hasBatches() const { return !batches_.empty(); }
    /// The oldest batch, read from its file.
    std::optional<Batch> oldest();
    /// Removes the first `count` events of the batch (the whole batch when that is all of them).
    void removeFirst(const Batch& batch, std::size_t count);

    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        std::filesystem::path file;
        std::uintmax_t bytes;
        std::size_t events;
    };

    bool ensurePendingIsCurrent();
    void openPending();
    void loadBatches();
    bool splitSealing();
    bool writeFile(const std::filesystem::path& file, const std::string& contents);
    bool writeBatch(const std::string& contents, std::size_t events);
    void enforceBound();

    std::filesystem::path folder_;
    std::filesystem::path batchFolder_;
    std::filesystem::path pendingFile_;
    std::filesystem::path sealingFile_;
    std::uintmax_t maxBytes_;
    std::size_t maxBatchBytes_;

    // Held by the owner for as long as it lives.
    LockFile ownerLock_;
    bool owner_ = false;
    // Shared by appenders while they write; the owner takes it alone to move the pending file.
    LockFile pendingLock_;

    std::mutex pendingMutex_;
    int pendingDescriptor_ = -1;
    std::atomic<std::size_t> pendingCount_{0};

    std::deque<Entry> batches_;
    std::uintmax_t batchBytes_ = 0;
    std::uint64_t nextSequence_ = 1;
};

} // namespace platform::analytics
