#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace core {

/// The folders a `TrustedFolderTree` opened and found trusted, kept open between its walks so that a
/// later walk proves each step with one `fstatat` instead of opening the folder again. A folder is
/// handed out shared: one that is replaced in the cache stays open for whoever still works in it.
class VerifiedFolderCache {
public:
    /// One folder, open, with the device and inode it had when it was found trusted.
    class Folder {
    public:
        Folder(int fd, const struct stat& info) : fd_(fd), device_(info.st_dev), inode_(info.st_ino) {}
        ~Folder();
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;

        int fd() const { return fd_; }
        /// Whether `info` describes this very folder (not a link, not another folder at its name).
        bool is(const struct stat& info) const
        {
            return S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
        }

    private:
        int fd_;
        dev_t device_;
        ino_t inode_;
    };

    static VerifiedFolderCache& shared();

    /// The folder kept under `path`, or null.
    std::shared_ptr<const Folder> find(const std::string& path) const;
    void store(const std::string& path, std::shared_ptr<const Folder> folder);

private:
    /// The machine's folders are a handful; beyond this many, paths are not the ones used over and
    /// over, and the cache starts again rather than hold descriptors without bound.
    static constexpr std::size_t capacity = 64;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Folder>> folders_;
};

} // namespace core
