/*
 * Picks the per-application analytics folder in the user's XDG data home. It rejects identifiers
 * that are empty, "." or "..", or that contain a slash.
 */
#include "platform/analytics/StorageFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace platform::analytics {

std::filesystem::path storageFolder(const std::string& applicationIdentifier)
{
    if (applicationIdentifier.empty() || applicationIdentifier == "." || applicationIdentifier == ".." ||
        applicationIdentifier.find('/') != std::string::npos) {
        throw std::invalid_argument("not an application identifier: '" + applicationIdentifier + "'");
    }
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is ignored and the home folder is used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
        data = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME, the folder falls under "/.local/share".
        data = std::filesystem::path(home ? home : "/") / ".local" / "share";
    }
    return data / applicationIdentifier / "analytics";
}

} // namespace platform::analytics
