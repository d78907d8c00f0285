#pragma once

#include <string>

namespace app {

/// One browser's outcome in an installation for all users; never leaves the application's process.
struct InstallationProgressMessage {
    bool success = false;
    /// The browser's bundle identifier as the daemon answered it, or "org.mozilla.firefox".
    std::string browser;

    friend bool operator==(const InstallationProgressMessage&, const InstallationProgressMessage&) = default;
};

} // namespace app
