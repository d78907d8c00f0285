#include "platform/filesystem/VerifiedFolderCache.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::filesystem {

namespace {

/// Everything that can change which folder a name leads to, or whether a folder is trusted.
constexpr std::uint32_t watchedChanges = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF
    | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

std::string lastComponent(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace

VerifiedFolderCache& VerifiedFolderCache::shared()
{
    static VerifiedFolderCache cache;
    return cache;
}

VerifiedFolderCache::VerifiedFolderCache() : notifications_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

std::uint64_t VerifiedFolderCache::noticeChanges()
{
    const std::lock_guard lock(mutex_);
    if (!notifications_.valid())
        return forgotten_;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = ::read(notifications_.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // Nothing waiting (EAGAIN) is the usual answer; any other failure leaves nothing proven.
            if (count == 0 || errno != EAGAIN)
                forgetProofs();
            return forgotten_;
        }
        for (ssize_t at = 0; at < count;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const std::string name = event.len > 0 ? std::string(buffer + at + sizeof event) : std::string();
            at += static_cast<ssize_t>(sizeof event + event.len);
            // An event without a name is about a kept folder itself, or a lost queue (IN_Q_OVERFLOW).
            if (name.empty() || namesKeptFolder(name))
                forgetProofs();
        }
        // A read that left room for another event took all there was: a change queued after it
        // counts as one made after this walk began, as it would for a walk that opened every folder.
        if (static_cast<std::size_t>(count) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
            return forgotten_;
    }
}

VerifiedFolderCache::Kept VerifiedFolderCache::find(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto found = folders_.find(path);
    return found == folders_.end() ? Kept{} : found->second;
}

std::optional<std::uint64_t> VerifiedFolderCache::watch(int fd)
{
    const std::lock_guard lock(mutex_);
    if (!notifications_.valid())
        return std::nullopt;
    // The descriptor's own link names the very folder that was opened.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::inotify_add_watch(notifications_.get(), self.c_str(), watchedChanges) < 0)
        return std::nullopt;
    return queue_;
}

void VerifiedFolderCache::store(const std::string& path, std::shared_ptr<const Folder> folder,
                                std::optional<std::uint64_t> watchedOn, std::uint64_t generation)
{
    const std::lock_guard lock(mutex_);
    if (folders_.size() >= capacity && !folders_.contains(path)) {
        // Watches of folders no longer kept would only cost proofs; a new instance drops them all.
        folders_.clear();
        notifications_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ++queue_;
        ++forgotten_;
    }
    const bool watched = watchedOn == queue_ && notifications_.valid();
    // Folders kept below a replaced one were proved inside the folder it replaces.
    const std::string below = path + "/";
    for (auto kept = folders_.lower_bound(below); kept != folders_.end() && kept->first.starts_with(below); ++kept)
        kept->second.proven = false;
    folders_[path] = Kept{std::move(folder), watched && generation == forgotten_, watched};
}

void VerifiedFolderCache::markProven(const std::string& path, std::uint64_t generation)
{
    const std::lock_guard lock(mutex_);
    if (const auto found = folders_.find(path); found != folders_.end())
        found->second.proven = found->second.watched && generation == forgotten_;
}

void VerifiedFolderCache::forgetProofs()
{
    ++forgotten_;
    for (auto& [path, kept] : folders_)
        kept.proven = false;
}

bool VerifiedFolderCache::namesKeptFolder(const std::string& name) const
{
    for (const auto& [path, kept] : folders_)
        if (lastComponent(path) == name)
            return true;
    return false;
}

} // namespace platform::filesystem
