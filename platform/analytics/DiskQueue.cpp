#include "platform/analytics/DiskQueue.h"

#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsLog.h"
#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>

namespace platform::analytics {
namespace {

constexpr std::string_view batchExtension = ".jsonl";
constexpr std::size_t sequenceDigits = 20;
// No client counts its batches this far; a name beyond it is none the client wrote.
constexpr std::uint64_t largestSequence = std::numeric_limits<std::int64_t>::max();

std::filesystem::path createdFolder(std::filesystem::path folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "batches", error);
    // Whatever the umask, and whatever an earlier version left: the queue is its user's alone.
    for (const auto& made : {folder, folder / "batches"}) {
        if (!error) {
            std::filesystem::permissions(made, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                         error);
        }
    }
    if (error) {
        analyticsLog().error("Could not create the analytics queue folder: %{public}s", {error.message()});
    }
    return folder;
}

/// The sequence number in the name of a batch file as the client writes it: 20 digits, then ".jsonl".
std::optional<std::uint64_t> sequenceOf(std::string_view name)
{
    if (name.size() != sequenceDigits + batchExtension.size() || !name.ends_with(batchExtension)) {
        return std::nullopt;
    }
    std::uint64_t sequence = 0;
    const char* end = name.data() + sequenceDigits;
    const auto [stop, failure] = std::from_chars(name.data(), end, sequence);
    if (failure != std::errc{} || stop != end || sequence > largestSequence) {
        return std::nullopt;
    }
    return sequence;
}

/// A line as the client writes an event: one JSON object.
bool isEvent(std::string_view line)
{
    return !line.empty() && line.front() == '{' && nlohmann::json::accept(line);
}

/// Calls `use` with each non-empty line and the offset where it starts.
template <typename Use>
void forEachLine(std::string_view contents, Use use)
{
    std::size_t start = 0;
    while (start < contents.size()) {
        auto end = contents.find('\n', start);
        if (end == std::string_view::npos) {
            end = contents.size();
        }
        if (end > start) {
            use(contents.substr(start, end - start), start);
        }
        start = end + 1;
    }
}

void logSkipped(const std::filesystem::path& file)
{
    analyticsLog().error("Skipped %{public}s in the analytics queue: the client did not write it.",
                         {file.filename().string()});
}

void logSkippedEvents(std::size_t skipped)
{
    if (skipped > 0) {
        analyticsLog().error("Skipped %d unreadable analytics events.", {skipped});
    }
}

} // namespace

DiskQueue::DiskQueue(std::filesystem::path folder, std::uintmax_t maxBytes, std::size_t maxBatchBytes)
    : folder_(createdFolder(std::move(folder))),
      batchFolder_(folder_ / "batches"),
      pendingFile_(folder_ / "pending.jsonl"),
      sealingFile_(folder_ / "sealing.jsonl"),
      maxBytes_(maxBytes),
      maxBatchBytes_(maxBatchBytes),
      room_(std::min<std::uintmax_t>(2 * std::uintmax_t{maxBatchBytes}, maxBytes / 4)),
      sealBytes_(std::min<std::uintmax_t>(room_ / 2, maxBatchBytes - std::min(maxBatchBytes, Analytics::maxEventBytes))),
      ownerLock_(folder_ / "owner.lock"),
      pendingLock_(folder_ / "pending.lock"),
      pending_(pendingFile_, O_WRONLY | O_APPEND | O_CREAT)
{
    if (!pending_.isOpen()) {
        analyticsLog().error("Could not open the analytics queue: %{public}@", {Error::posix(errno)});
    }
}

bool DiskQueue::acquire()
{
    std::lock_guard lock(batchesMutex_);
    if (!owner_ && ownerLock_.tryLockExclusive()) {
        loadBatches();
        owner_ = true;
    }
    return owner_;
}

bool DiskQueue::hasBatches() const
{
    std::lock_guard lock(batchesMutex_);
    return !batches_.empty();
}

void DiskQueue::loadBatches()
{
    batches_.clear();
    batchBytes_ = 0;
    std::vector<std::pair<std::uint64_t, std::filesystem::path>> found;
    std::error_code error;
    for (std::filesystem::directory_iterator item(batchFolder_, error), end; !error && item != end;
         item.increment(error)) {
        const auto name = item->path().filename().string();
        std::error_code ignored;
        const bool regular = item->symlink_status(ignored).type() == std::filesystem::file_type::regular;
        const auto sequence = sequenceOf(name);
        if (regular && name.ends_with(".tmp") && sequenceOf(std::string_view(name).substr(0, name.size() - 4))) {
            // A batch whose writing was cut short; its events are still where they came from.
            std::filesystem::remove(item->path(), ignored);
        } else if (regular && sequence) {
            found.emplace_back(*sequence, item->path());
        } else {
            logSkipped(item->path());
        }
    }
    std::ranges::sort(found);
    for (const auto& [sequence, file] : found) {
        struct stat status {};
        const auto events = PrivateFile::countLines(file);
        if (!events || ::lstat(file.c_str(), &status) != 0) {
            logSkipped(file);
            continue;
        }
        batches_.push_back({file, static_cast<std::uintmax_t>(status.st_size), *events});
        batchBytes_ += static_cast<std::uintmax_t>(status.st_size);
        nextSequence_ = std::max(nextSequence_, sequence + 1);
    }
}

bool DiskQueue::ensurePendingIsCurrent()
{
    // The owner may have moved the pending file away for sealing since it was opened here.
    struct stat opened {};
    struct stat current {};
    if (pending_.isOpen() && ::fstat(pending_.descriptor(), &opened) == 0 && ::lstat(pendingFile_.c_str(), &current) == 0 &&
        opened.st_ino == current.st_ino && opened.st_dev == current.st_dev) {
        return true;
    }
    pending_ = PrivateFile(pendingFile_, O_WRONLY | O_APPEND | O_CREAT);
    if (!pending_.isOpen()) {
        analyticsLog().error("Could not open the analytics queue: %{public}@", {Error::posix(errno)});
    }
    return pending_.isOpen();
}

std::optional<std::size_t> DiskQueue::append(std::string_view event)
{
    std::size_t count = 0;
    bool full = false;
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingLock_.lockShared()) {
            return std::nullopt;
        }
        struct Unlock {
            LockFile& lock;
            ~Unlock() { lock.unlock(); }
        } unlock{pendingLock_};
        if (!ensurePendingIsCurrent()) {
            return std::nullopt;
        }
        // One write per event: O_APPEND keeps the line whole, and once the call returns the kernel
        // holds it even if this process dies.
        char newline = '\n';
        iovec parts[2] = {{const_cast<char*>(event.data()), event.size()}, {&newline, 1}};
        const auto expected = static_cast<ssize_t>(event.size() + 1);
        const ssize_t written = ::writev(pending_.descriptor(), parts, 2);
        if (written != expected) {
            const int failure = written < 0 ? errno : ENOSPC;
            if (written > 0) {
                // A torn line is skipped before it goes out; end it so the next event starts a line of its own.
                [[maybe_unused]] const auto ended = ::write(pending_.descriptor(), &newline, 1);
            }
            analyticsLog().error("Could not queue an analytics event: %{public}@", {Error::posix(failure)});
            return std::nullopt;
        }
        count = ++pendingCount_;
        // After an appending write the offset is the end of the file: its size, every client's events.
        const off_t size = ::lseek(pending_.descriptor(), 0, SEEK_CUR);
        full = size >= 0 && static_cast<std::uintmax_t>(size) >= sealBytes_;
    }
    // The owner's uploading thread may be busy with a request for a while; the bound cannot wait.
    if (full && owner_) {
        seal();
    }
    return count;
}

void DiskQueue::seal()
{
    std::lock_guard lock(batchesMutex_);
    sealLocked();
}

void DiskQueue::sealLocked()
{
    std::error_code error;
    // Events of a seal that an earlier process did not finish come first.
    if (std::filesystem::exists(std::filesystem::symlink_status(sealingFile_, error)) && !splitSealing()) {
        return;
    }
    bool moved = false;
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingLock_.lockExclusive()) {
            return;
        }
        struct stat status {};
        if (::lstat(pendingFile_.c_str(), &status) == 0 && status.st_size > 0) {
            std::filesystem::rename(pendingFile_, sealingFile_, error);
            if (error) {
                analyticsLog().error("Could not seal the analytics queue: %{public}s", {error.message()});
            }
            moved = !error;
            pendingCount_ = 0;
        }
        pendingLock_.unlock();
    }
    if (moved && !splitSealing()) {
        return;
    }
    std::vector<Chunk> none;
    makeRoom(none);
}

bool DiskQueue::splitSealing()
{
    const auto contents = PrivateFile::read(sealingFile_);
    if (!contents) {
        logSkipped(sealingFile_);
        std::error_code ignored;
        std::filesystem::remove(sealingFile_, ignored);
        return true;
    }
    // Cut at line ends only: whether each line is an event is checked once, before it goes out.
    std::vector<Chunk> chunks;
    forEachLine(*contents, [&](std::string_view line, std::size_t offset) {
        const std::size_t end = std::min(offset + line.size() + 1, contents->size());
        if (chunks.empty() || end - chunks.back().offset > maxBatchBytes_) {
            chunks.push_back({offset, offset, 0});
        }
        chunks.back().end = end;
        ++chunks.back().events;
    });
    makeRoom(chunks);
    return placeChunks(chunks, *contents);
}

bool DiskQueue::placeChunks(const std::vector<Chunk>& chunks, std::string_view sealing)
{
    std::error_code error;
    if (chunks.size() == 1 && chunks.front().offset == 0 && chunks.front().end == sealing.size()) {
        // The file is one whole batch already: moved into place rather than copied.
        const auto file = batchFile(nextSequence_);
        std::filesystem::rename(sealingFile_, file, error);
        if (error) {
            analyticsLog().error("Could not write an analytics batch: %{public}s", {error.message()});
            return false;
        }
        batches_.push_back({file, sealing.size(), chunks.front().events});
        batchBytes_ += sealing.size();
        ++nextSequence_;
        return true;
    }
    // Written newest first, the sealing file cut short after each, so that the events are on disk
    // about once while they move.
    const std::uint64_t first = nextSequence_;
    std::size_t placed = 0;
    for (std::size_t index = chunks.size(); index-- > 0; ++placed) {
        const Chunk& chunk = chunks[index];
        if (!PrivateFile::replace(batchFile(first + index), sealing.substr(chunk.offset, chunk.bytes()))) {
            analyticsLog().error("Could not write an analytics batch: %{public}@", {Error::posix(errno)});
            break;
        }
        ::truncate(sealingFile_.c_str(), static_cast<off_t>(chunk.offset));
    }
    for (std::size_t index = chunks.size() - placed; index < chunks.size(); ++index) {
        batches_.push_back({batchFile(first + index), chunks[index].bytes(), chunks[index].events});
        batchBytes_ += chunks[index].bytes();
    }
    nextSequence_ = first + chunks.size();
    if (placed < chunks.size()) {
        return false;
    }
    std::filesystem::remove(sealingFile_, error);
    return true;
}

std::filesystem::path DiskQueue::batchFile(std::uint64_t sequence) const
{
    char name[32];
    std::snprintf(name, sizeof name, "%020llu.jsonl", static_cast<unsigned long long>(sequence));
    return batchFolder_ / name;
}

std::uintmax_t DiskQueue::pendingBytes() const
{
    struct stat status {};
    return ::lstat(pendingFile_.c_str(), &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

void DiskQueue::makeRoom(std::vector<Chunk>& incoming)
{
    // The pending file may be past its room when another client filled it faster than this one sealed.
    const std::uintmax_t reserved = std::max(room_, pendingBytes());
    std::uintmax_t incomingBytes = 0;
    for (const auto& chunk : incoming) {
        incomingBytes += chunk.bytes();
    }
    std::size_t dropped = 0;
    while (batchBytes_ + incomingBytes + reserved > maxBytes_ && !batches_.empty()) {
        const Entry entry = batches_.front();
        batches_.pop_front();
        batchBytes_ -= entry.bytes;
        dropped += entry.events;
        std::error_code ignored;
        std::filesystem::remove(entry.file, ignored);
    }
    while (incomingBytes + reserved > maxBytes_ && !incoming.empty()) {
        incomingBytes -= incoming.front().bytes();
        dropped += incoming.front().events;
        incoming.erase(incoming.begin());
    }
    if (dropped > 0) {
        analyticsLog().error("Analytics queue is full; dropped the %d oldest events.", {dropped});
    }
}

std::optional<Batch> DiskQueue::oldest()
{
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(batchesMutex_);
            if (batches_.empty()) {
                return std::nullopt;
            }
            entry = batches_.front();
        }
        // Read and checked unlocked, so that an appender sealing meanwhile does not wait for it; should
        // the batch be dropped for the bound in between, it goes out all the same.
        const auto contents = PrivateFile::read(entry.file);
        if (!contents) {
            dropEntry(entry.file);
            continue;
        }
        Batch batch{entry.file, {}};
        std::size_t skipped = 0;
        forEachLine(*contents, [&](std::string_view line, std::size_t) {
            if (entry.checked || isEvent(line)) {
                batch.events.emplace_back(line);
            } else {
                ++skipped;
            }
        });
        if (batch.events.empty()) {
            logSkippedEvents(skipped);
            dropEntry(entry.file);
            continue;
        }
        std::lock_guard lock(batchesMutex_);
        const auto found = std::ranges::find(batches_, entry.file, &Entry::file);
        if (found != batches_.end() && !found->checked) {
            logSkippedEvents(skipped);
            std::string kept;
            for (const auto& event : batch.events) {
                kept.append(event).push_back('\n');
            }
            if (skipped == 0) {
                found->checked = true;
            } else if (PrivateFile::replace(entry.file, kept)) {
                batchBytes_ = batchBytes_ - found->bytes + kept.size();
                found->bytes = kept.size();
                found->events = batch.events.size();
                found->checked = true;
            }
        }
        return batch;
    }
}

void DiskQueue::dropEntry(const std::filesystem::path& file)
{
    std::lock_guard lock(batchesMutex_);
    const auto found = std::ranges::find(batches_, file, &Entry::file);
    if (found == batches_.end()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    batchBytes_ -= found->bytes;
    batches_.erase(found);
}

void DiskQueue::removeFirst(const Batch& batch, std::size_t count)
{
    if (count >= batch.events.size()) {
        dropEntry(batch.file);
        return;
    }
    std::lock_guard lock(batchesMutex_);
    const auto found = std::ranges::find(batches_, batch.file, &Entry::file);
    if (found == batches_.end()) {
        return;
    }
    std::string rest;
    for (auto event = batch.events.begin() + static_cast<std::ptrdiff_t>(count); event != batch.events.end(); ++event) {
        rest.append(*event).push_back('\n');
    }
    // Should the rest not be written, the whole batch stays: the service drops events whose
    // message ids it has seen, but cannot bring back lost ones.
    if (!PrivateFile::replace(batch.file, rest)) {
        analyticsLog().error("Could not write an analytics batch: %{public}@", {Error::posix(errno)});
        return;
    }
    batchBytes_ = batchBytes_ - found->bytes + rest.size();
    found->bytes = rest.size();
    found->events = batch.events.size() - count;
}

} // namespace platform::analytics
