#pragma once

#include "platform/workspace/XdgDirectories.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

/// The installed desktop entries, found by desktop ID through the `applications` folders of the XDG
/// data folders, the user's first. `applications/vendor/app.desktop` has the ID `vendor-app.desktop`.
class ApplicationDirectory {
public:
    /// An entry file and the index of the `applications` folder that holds it.
    struct Location {
        std::filesystem::path file;
        std::size_t folder = 0;
    };

    /// An entry file of a folder with its desktop ID.
    struct Listing {
        std::string desktopId;
        std::filesystem::path file;
    };

    explicit ApplicationDirectory(const XdgDirectories& directories) : folders_(directories.applicationFolders()) {}

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    /// The entry that the ID names: the first file with that ID, passing over files whose programs
    /// are gone as if they were not there. Nothing when there is none or when that file is no
    /// application: an entry that is deleted (`Hidden`), not an application or unreadable hides the
    /// same ID in later folders.
    std::optional<Location> locate(const std::string& desktopId) const;

    /// The file of the entry that the ID names (`locate`).
    std::optional<std::filesystem::path> installedApplication(const std::string& desktopId) const;

    /// Every entry file in one folder, vendor subfolders included, in the order of their IDs.
    std::vector<Listing> entriesIn(std::size_t folder) const;

    /// The IDs that one folder associates with the type: those its `mimeinfo.cache` lists for it, in
    /// their order, then those of its entries whose `MimeType` names it, in ID order.
    std::vector<std::string> idsSupporting(std::size_t folder, const std::string& mimeType) const;

    /// The desktop ID of an entry file: its path below the `applications` folder that holds it, with
    /// `-` for `/`; the file name for a file outside those folders.
    std::string desktopId(const std::filesystem::path& entryFile) const;

private:
    /// The files with that ID, in the order of precedence.
    std::vector<Location> filesWithId(const std::string& desktopId) const;

    std::vector<std::filesystem::path> folders_;
};

} // namespace platform::workspace
