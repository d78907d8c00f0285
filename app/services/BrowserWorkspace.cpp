/*
 * Builds once, on first call, a workspace that lists two desktop IDs for each of three bundle
 * identifiers.
 */
#include "app/services/BrowserWorkspace.h"

namespace app {

const platform::workspace::Workspace& browserWorkspace()
{
    using platform::workspace::ApplicationIdentifiers;
    // A bundle identifier repeats on one row per desktop ID, so either desktop ID maps back to it.
    static const platform::workspace::Workspace workspace(ApplicationIdentifiers({
        {"com.google.Chrome", "google-chrome.desktop"},
        {"com.google.Chrome", "com.google.Chrome.desktop"},
        {"com.microsoft.edgemac", "microsoft-edge.desktop"},
        {"com.microsoft.edgemac", "com.microsoft.Edge.desktop"},
        {"org.mozilla.firefox", "firefox.desktop"},
        {"org.mozilla.firefox", "firefox-esr.desktop"},
    }));
    return workspace;
}

} // namespace app
