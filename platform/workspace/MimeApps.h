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
        /// Its added and removed associations apply to entries in this `applications` folder (an
        /// index into the application folders) and later ones.
        std::size_t firstFolder = 0;
    };

    explicit MimeApps(XdgDirectories directories) : directories_(std::move(directories)) {}

    /// The mimeapps.list files in their order of precedence: in the config home, each config folder,
    /// the data home's and each data folder's `applications`; in each folder the files of the current
    /// desktops (`<desktop>-mimeapps.list`) before the plain one. Only files that exist are listed.
    std::vector<ListFile> listFiles() const;

    /// The entry file of the default application of the type, in this order:
    /// - the first installed application among the `Default Applications` of the type in all files;
    /// - else the first among their `Added Associations`, passing over an application that a file of
    ///   the same or a higher precedence removes (`Removed Associations`) and, for a file in a data
    ///   folder, an entry in a folder of higher precedence than that file;
    /// - else the first application that supports the type by its own entry, folder by folder,
    ///   passing over removed ones.
    std::optional<std::filesystem::path> defaultApplication(const std::string& mimeType) const;

private:
    XdgDirectories directories_;
};

} // namespace platform::workspace
