#pragma once

#include "platform/workspace/XdgDirectories.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::workspace {

/// The default application of a MIME type from the mimeapps.list files.
class MimeApps {
public:
    explicit MimeApps(XdgDirectories directories) : directories_(std::move(directories)) {}

    /// The mimeapps.list files in their order of precedence: in the config home, each config folder,
    /// the data home's and each data folder's `applications`; in each folder the files of the current
    /// desktops (`<desktop>-mimeapps.list`) before the plain one. Only files that exist are listed.
    std::vector<std::filesystem::path> listFiles() const;

    /// The entry file of the first installed application among the `Default Applications` of the
    /// type in all files, then among its `Added Associations`, where an application that a file of
    /// the same or a higher precedence lists under `Removed Associations` is passed over.
    std::optional<std::filesystem::path> defaultApplication(const std::string& mimeType) const;

private:
    XdgDirectories directories_;
};

} // namespace platform::workspace
