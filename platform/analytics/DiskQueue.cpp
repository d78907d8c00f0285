#include "platform/analytics/DiskQueue.h"

#include "platform/analytics/AnalyticsLog.h"
#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform::analytics {
namespace {

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    std::ostringstream contents;
    contents << input.rdbuf();
    return contents.str();
}

std::filesystem::path createdFolder(std::filesystem::path folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder / "batches", error);
    if (error) {
        analyticsLog().error("Could not create the analytics queue folder: %{public}s", {error.message()});
    }
    return folder;
}

bool isBatchName(const std::filesystem::path& file)
{
    const auto stem = file.stem().string();
    return file.extension() == ".jsonl" && !stem.empty() &&
           std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> lines(const std::string& contents)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < contents.size()) {
        auto end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        if (end > start) {
            result.push_back(contents.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

} // namespace

DiskQueue::DiskQueue(std::filesystem::path folder, std::uintmax_t maxBytes, std::size_t maxBatchBytes)
    : folder_(createdFolder(std::move(folder))),
      batchFolder_(folder_ / "batches"),
      pendingFile_(folder_ / "pending.jsonl"),
      sealingFile_(folder_ / "sealing.jsonl"),
      maxBytes_(maxBytes),
      maxBatchBytes_(maxBatchBytes),
      ownerLock_(folder_ / "owner.lock"),
      pendingLock_(folder_ / "pending.lock")
{
    std::lock_guard lock(pendingMutex_);
    openPending();
}

DiskQueue::~DiskQueue()
{
    if (pendingDescriptor_ >= 0) {
        ::close(pendingDescriptor_);
    }
}

bool DiskQueue::acquire()
{
    if (!owner_ && ownerLock_.tryLockExclusive()) {
        owner_ = true;
        loadBatches();
    }
    return owner_;
}

void DiskQueue::loadBatches()
{
    batches_.clear();
    batchBytes_ = 0;
    std::error_code error;
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::directory_iterator(batchFolder_, error)) {
        if (item.path().extension() == ".tmp") {
            std::filesystem::remove(item.path(), error);
        } else if (isBatchName(item.path())) {
            found.push_back(item.path());
        }
    }
    // Batch names are zero-padded sequence numbers, so the name order is the age order.
    std::sort(found.begin(), found.end());
    for (const auto& file : found) {
        const std::string contents = readFile(file);
        batches_.push_back({file, contents.size(),
                            static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n'))});
        batchBytes_ += contents.size();
        nextSequence_ = std::max<std::uint64_t>(nextSequence_, std::stoull(file.stem().string()) + 1);
    }
}

void DiskQueue::openPending()
{
    pendingDescriptor_ = ::open(pendingFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (pendingDescriptor_ < 0) {
        analyticsLog().error("Could not open the analytics queue: %{public}@", {Error::posix(errno)});
    }
}

bool DiskQueue::ensurePendingIsCurrent()
{
    // The owner may have moved the pending file away for sealing since it was opened here.
    struct stat opened {};
    struct stat current {};
    if (pendingDescriptor_ >= 0 && ::fstat(pendingDescriptor_, &opened) == 0 && ::stat(pendingFile_.c_str(), &current) == 0 &&
        opened.st_ino == current.st_ino && opened.st_dev == current.st_dev) {
        return true;
    }
    if (pendingDescriptor_ >= 0) {
        ::close(pendingDescriptor_);
    }
    openPending();
    return pendingDescriptor_ >= 0;
}

std::optional<std::size_t> DiskQueue::append(std::string_view event)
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
    const ssize_t written = ::writev(pendingDescriptor_, parts, 2);
    if (written != expected) {
        const int failure = written < 0 ? errno : ENOSPC;
        if (written > 0) {
            // A torn line is skipped when sealed; end it so the next event starts a line of its own.
            [[maybe_unused]] const auto ended = ::write(pendingDescriptor_, &newline, 1);
        }
        analyticsLog().error("Could not queue an analytics event: %{public}@", {Error::posix(failure)});
        return std::nullopt;
    }
    return ++pendingCount_;
}

void DiskQueue::seal()
{
    if (std::filesystem::exists(sealingFile_) && !splitSealing()) {
        return;
    }
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingLock_.lockExclusive()) {
            return;
        }
        struct stat status {};
        const bool anyPending = ::stat(pendingFile_.c_str(), &status) == 0 && status.st_size > 0;
        if (anyPending) {
            std::error_code error;
            std::filesystem::rename(pendingFile_, sealingFile_, error);
            if (error) {
                analyticsLog().error("Could not seal the analytics queue: %{public}s", {error.message()});
            }
            pendingCount_ = 0;
        }
        pendingLock_.unlock();
        if (!anyPending) {
            return;
        }
    }
    splitSealing();
    enforceBound();
}

bool DiskQueue::splitSealing()
{
    std::size_t skipped = 0;
    std::string batch;
    std::size_t events = 0;
    for (const auto& line : lines(readFile(sealingFile_))) {
        if (!nlohmann::json::accept(line)) {
            ++skipped;
            continue;
        }
        if (events > 0 && batch.size() + line.size() + 1 > maxBatchBytes_) {
            if (!writeBatch(batch, events)) {
                return false;
            }
            batch.clear();
            events = 0;
        }
        batch.append(line).push_back('\n');
        ++events;
    }
    if (events > 0 && !writeBatch(batch, events)) {
        return false;
    }
    if (skipped > 0) {
        analyticsLog().error("Skipped %d unreadable analytics events.", {skipped});
    }
    std::error_code error;
    std::filesystem::remove(sealingFile_, error);
    return true;
}

bool DiskQueue::writeFile(const std::filesystem::path& file, const std::string& contents)
{
    // Written aside and renamed into place, so that a batch file is always whole.
    const auto temporary = std::filesystem::path(file).concat(".tmp");
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << contents;
        output.flush();
        if (!output) {
            analyticsLog().error("Could not write an analytics batch.");
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        analyticsLog().error("Could not write an analytics batch: %{public}s", {error.message()});
        return false;
    }
    return true;
}

bool DiskQueue::writeBatch(const std::string& contents, std::size_t events)
{
    char name[32];
    std::snprintf(name, sizeof name, "%020llu.jsonl", static_cast<unsigned long long>(nextSequence_));
    const auto file = batchFolder_ / name;
    if (!writeFile(file, contents)) {
        return false;
    }
    ++nextSequence_;
    batches_.push_back({file, contents.size(), events});
    batchBytes_ += contents.size();
    return true;
}

void DiskQueue::enforceBound()
{
    std::size_t dropped = 0;
    while (batchBytes_ > maxBytes_ && !batches_.empty()) {
        const Entry entry = batches_.front();
        batches_.pop_front();
        batchBytes_ -= entry.bytes;
        dropped += entry.events;
        std::error_code ignored;
        std::filesystem::remove(entry.file, ignored);
    }
    if (dropped > 0) {
        analyticsLog().error("Analytics queue is full; dropped the %d oldest events.", {dropped});
    }
}

std::optional<Batch> DiskQueue::oldest()
{
    while (!batches_.empty()) {
        const Entry& entry = batches_.front();
        std::ifstream input(entry.file, std::ios::binary);
        if (input) {
            std::ostringstream contents;
            contents << input.rdbuf();
            return Batch{entry.file, lines(contents.str())};
        }
        batchBytes_ -= entry.bytes;
        batches_.pop_front();
    }
    return std::nullopt;
}

void DiskQueue::removeFirst(const Batch& batch, std::size_t count)
{
    const auto found = std::find_if(batches_.begin(), batches_.end(),
                                    [&](const Entry& entry) { return entry.file == batch.file; });
    if (count < batch.events.size()) {
        std::string rest;
        for (auto event = batch.events.begin() + static_cast<std::ptrdiff_t>(count); event != batch.events.end(); ++event) {
            rest.append(*event).push_back('\n');
        }
        // Should the rest not be written, the whole batch stays: the service drops events whose
        // message ids it has seen, but cannot bring back lost ones.
        if (writeFile(batch.file, rest) && found != batches_.end()) {
            batchBytes_ = batchBytes_ - found->bytes + rest.size();
            found->bytes = rest.size();
            found->events = batch.events.size() - count;
        }
        return;
    }
    std::error_code ignored;
    std::filesystem::remove(batch.file, ignored);
    if (found != batches_.end()) {
        batchBytes_ -= found->bytes;
        batches_.erase(found);
    }
}

} // namespace platform::analytics
