#pragma once

#include "platform/workspace/XdgDirectories.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

/// The default application of a MIME type, from the mimeapps.list files and the types that the
/// desktop entries declare.
class MimeApps {
public:
    /// One mimeapps.list file.
    struct ListFile {
        std::filesystem::path path;
        /// A `<desktop>-mimeapps.list`: it may only name defaults.
        bool desktopSpecific = false;
        /// The `applications` folder (an index into the application folders) that holds it; none for a
        /// list in a config folder. Its added and removed associations apply to entries in that folder
        /// and later ones, those of a list in a config folder to every entry.
        std::optional<std::size_t> applicationFolder;
    };

    explicit MimeApps(XdgDirectories directories) : directories_(std::move(directories)) {}

    /// The mimeapps.list files in their order of precedence: in the config home, each config folder,
    /// the data home's and each data folder's `applications`; in each folder the files of the current
    /// desktops (`<desktop>-mimeapps.list`) before the plain one. Only files that exist are listed.
    std::vector<ListFile> listFiles() const;

    /// The entry file of the default application of the type, in this order:
    /// - the first installed application among the `Default Applications` of the type in all files;
    /// - else the first associated application, list by list: the list's `Added Associations`, and
    ///   for the lists of an `applications` folder, after them the entries of that folder that declare
    ///   the type (`MimeType`), as if the list added them last. An application is passed over when a
    ///   list of the same or a higher precedence removes it (`Removed Associations`) and, for a list in
    ///   a data folder, when its entry is in a folder of higher precedence than that list.
    std::optional<std::filesystem::path> defaultApplication(const std::string& mimeType) const;

private:
    XdgDirectories directories_;
};

} // namespace platform::workspace
