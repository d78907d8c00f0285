/*
 * Keeps a mutex-guarded, process-wide map from a folder's path to a shared Folder. Each Folder
 * closes its descriptor when its last shared owner releases it, so clearing the map never closes a
 * folder still in use.
 */
#include "core/VerifiedFolderCache.h"

#include <unistd.h>

namespace core {

VerifiedFolderCache::Folder::~Folder()
{
    ::close(fd_);
}

VerifiedFolderCache& VerifiedFolderCache::shared()
{
    static VerifiedFolderCache cache;
    return cache;
}

std::shared_ptr<const VerifiedFolderCache::Folder> VerifiedFolderCache::find(const std::string& path) const
{
    const std::lock_guard lock(mutex_);
    const auto found = folders_.find(path);
    return found == folders_.end() ? nullptr : found->second;
}

void VerifiedFolderCache::store(const std::string& path, std::shared_ptr<const Folder> folder)
{
    const std::lock_guard lock(mutex_);
    // When the map is full, storing a new path empties the whole map instead of evicting a single
    // entry. Replacing an existing path never clears it.
    if (folders_.size() >= capacity && !folders_.contains(path))
        folders_.clear();
    folders_[path] = std::move(folder);
}

} // namespace core
