#pragma once

#include "platform/workspace/XdgDirectories.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform::workspace {

/// The installed desktop entries, found by desktop ID through the `applications` folders of the XDG
/// data folders, the user's first. `applications/vendor/app.desktop` has the ID `vendor-app.desktop`.
class ApplicationDirectory {
public:
    explicit ApplicationDirectory(XdgDirectories directories) : directories_(std::move(directories)) {}

    /// The file of the first entry with that ID, when that entry is an application; an entry that is
    /// deleted (`Hidden`), not an application or unreadable hides the same ID in later folders.
    std::optional<std::filesystem::path> installedApplication(const std::string& desktopId) const;

    /// The desktop ID of an entry file: its path below the `applications` folder that holds it, with
    /// `-` for `/`; the file name for a file outside those folders.
    std::string desktopId(const std::filesystem::path& entryFile) const;

private:
    std::optional<std::filesystem::path> firstEntry(const std::string& desktopId) const;

    XdgDirectories directories_;
};

} // namespace platform::workspace
