#pragma once

#include <filesystem>
#include <string>

namespace platform::analytics {

/// The client's folder in the user's data folder: `$XDG_DATA_HOME/<identifier>/analytics`, with
/// `~/.local/share` when the variable is unset or not absolute. Throws std::invalid_argument for an
/// identifier that is not a single path component.
std::filesystem::path storageFolder(const std::string& applicationIdentifier);

} // namespace platform::analytics
