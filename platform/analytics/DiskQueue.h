#pragma once

#include "platform/analytics/LockFile.h"
#include "platform/analytics/PrivateFile.h"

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
/// it, so each event goes out once. Everything the queue keeps on disk stays under a byte bound:
/// the owner drops the oldest batches to keep room for the pending file, and seals that file as soon
/// as it holds about a batch, even while a request is in flight. The folder and its files are its
/// user's alone.
class DiskQueue {
public:
    DiskQueue(std::filesystem::path folder, std::uintmax_t maxBytes, std::size_t maxBatchBytes);
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    /// Appends one serialised event; any thread. Returns the number of events this client appended
    /// since its last seal, or nothing when the event could not be written (logged). When this client
    /// owns the queue and the pending file has grown to its seal size, seals it before returning.
    std::optional<std::size_t> append(std::string_view event);
    /// Events this client appended since its last seal.
    std::size_t pendingCount() const { return pendingCount_.load(); }

    /// Makes this client the queue's owner unless another client is; on becoming it, takes on the
    /// batches left on disk, passing over (with a log line) anything in their folder that it did not
    /// write. True while this client owns the queue. The members below only an owner may call.
    bool acquire();
    /// Moves every pending event into batches, then enforces the bound.
    void seal();
    bool hasBatches() const;
    /// The oldest batch, read from its file; lines that are no events are left out of it for good.
    std::optional<Batch> oldest();
    /// Removes the first `count` events of the batch (the whole batch when that is all of them);
    /// nothing when the batch was dropped for the bound meanwhile.
    void removeFirst(const Batch& batch, std::size_t count);

    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        std::filesystem::path file;
        std::uintmax_t bytes;
        std::size_t events;
        /// Whether every line is known to be an event; lines are checked once, before their first upload.
        bool checked = false;
    };

    /// A new batch split from the sealing file: the bytes from `offset` to `end`, whole lines.
    struct Chunk {
        std::size_t offset = 0;
        std::size_t end = 0;
        std::size_t events = 0;
        std::size_t bytes() const { return end - offset; }
    };

    bool ensurePendingIsCurrent();
    void loadBatches();
    /// Drops the entry of a batch file from the list and from the disk, if it is still there.
    void dropEntry(const std::filesystem::path& file);
    void sealLocked();
    bool splitSealing();
    bool placeChunks(const std::vector<Chunk>& chunks, std::string_view sealing);
    std::filesystem::path batchFile(std::uint64_t sequence) const;
    std::uintmax_t pendingBytes() const;
    /// Drops the oldest batches, then the oldest of the incoming chunks, until the batches, the
    /// chunks and the room for the pending file fit in the bound.
    void makeRoom(std::vector<Chunk>& incoming);

    std::filesystem::path folder_;
    std::filesystem::path batchFolder_;
    std::filesystem::path pendingFile_;
    std::filesystem::path sealingFile_;
    std::uintmax_t maxBytes_;
    std::size_t maxBatchBytes_;
    // Kept free of batches: the pending file up to its seal size and one event more, and one batch file
    // being written beside the others.
    std::uintmax_t room_;
    // The size of the pending file at which the owner seals it on the appending thread: with the event
    // that crossed it, the file still makes one batch, which moves into place without a copy.
    std::uintmax_t sealBytes_;

    // Held by the owner for as long as it lives.
    LockFile ownerLock_;
    std::atomic<bool> owner_ = false;
    // Shared by appenders while they write; the owner takes it alone to move the pending file.
    LockFile pendingLock_;

    std::mutex pendingMutex_;
    PrivateFile pending_;
    std::atomic<std::size_t> pendingCount_{0};

    // The owner's view of the batches, used by the uploading thread and by appenders that seal.
    mutable std::mutex batchesMutex_;
    std::deque<Entry> batches_;
    std::uintmax_t batchBytes_ = 0;
    std::uint64_t nextSequence_ = 1;
};

} // namespace platform::analytics
