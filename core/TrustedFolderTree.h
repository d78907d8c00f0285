#pragma once

#include "core/VerifiedFolderCache.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {

/// The folders below a trusted base (the platform root), reached the way root must reach them when
/// others may have planted links: every folder from the base down is opened with
/// `openat(O_NOFOLLOW | O_DIRECTORY)` relative to the one above and must belong to root (or to the user
/// running the process) and be writable by no one else; files and folders are created and removed
/// relative to those handles. New folders and files get the given mode whatever the umask. The folders
/// verified are kept open and watched (`VerifiedFolderCache`) rather than opened on every walk.
///
/// A refused folder fails with a POSIX error: EPERM for a folder of someone else's or one others can
/// write, ELOOP for a link. Refused changes are logged; an existence check just answers false. Paths are
/// given whole and must lie below the base.
class TrustedFolderTree {
public:
    explicit TrustedFolderTree(std::filesystem::path base);

    /// Whether `path` lies in `folder` or is it, comparing their components.
    static bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

    /// Whether something exists at the path; its last component may be a link that is followed.
    bool fileExists(const std::filesystem::path& path) const;
    /// Creates the folder (and its missing parents when asked) with `mode`.
    void createDirectory(const std::filesystem::path& path, bool withIntermediateDirectories, mode_t mode) const;
    /// Removes a file, a link itself or a folder with everything in it.
    void removeItem(const std::filesystem::path& path) const;
    /// Writes a new file with `mode` beside the path and renames it into place; false on any failure.
    bool createFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& contents, mode_t mode) const;

private:
    struct Location;

    /// The folder holding the path's last component, opened and checked all the way down.
    Location locate(const std::filesystem::path& path, std::optional<mode_t> createMissing) const;
    std::shared_ptr<const VerifiedFolderCache::Folder> openBase(std::uint64_t generation) const;
    void createDirectoryOrRefuse(const std::filesystem::path& path, bool withIntermediateDirectories, mode_t mode) const;

    std::filesystem::path base_;
};

} // namespace core
