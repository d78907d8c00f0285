#pragma once

#include "platform/filesystem/TrustedFolderWalker.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

/// The folders below a trusted base (the platform root), reached the way root must reach them when
/// others may have planted links: the folders on the way are walked by a `TrustedFolderWalker` under
/// `machineFolderTrust`, and files and folders are created and removed relative to the folder it
/// reached. New folders and files get the given mode whatever the umask.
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
    void createDirectoryOrRefuse(const std::filesystem::path& path, bool withIntermediateDirectories, mode_t mode) const;

    std::filesystem::path base_;
    platform::filesystem::TrustedFolderWalker walker_;
};

} // namespace core
