/*
 * Checks that the browser workspace maps each known browser bundle identifier to the desktop ids
 * it usually ships under, and maps each entry back again. Each case writes one entry, looks it up
 * both ways, then deletes it and expects the lookup to fail. No case can therefore match an
 * earlier case's file, and the last check shows that lookups read the disk each time.
 */
#include "app/services/BrowserWorkspace.h"

#include "platform/workspace/tests/XdgFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace app {
namespace {

TEST(BrowserWorkspaceTest, FindsEachBrowserUnderTheDesktopIdsItUsuallyShipsUnder)
{
    const platform::workspace::testing::XdgFixture xdg;
    const struct {
        const char* bundleIdentifier;
        const char* desktopId;
    } cases[] = {
        {"com.google.Chrome", "google-chrome.desktop"},
        {"com.google.Chrome", "com.google.Chrome.desktop"},
        {"com.microsoft.edgemac", "microsoft-edge.desktop"},
        {"com.microsoft.edgemac", "com.microsoft.Edge.desktop"},
        {"org.mozilla.firefox", "firefox.desktop"},
        {"org.mozilla.firefox", "firefox-esr.desktop"},
        {"org.mozilla.firefox", "org.mozilla.firefox.desktop"},
    };
    const auto& workspace = browserWorkspace();
    for (const auto& c : cases) {
        const auto entry = xdg.writeBrowser(xdg.dataDir(0), c.desktopId);
        EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier(c.bundleIdentifier), entry) << c.desktopId;
        EXPECT_EQ(workspace.bundleIdentifierOfApplication(entry), c.bundleIdentifier) << c.desktopId;
        std::filesystem::remove(entry);
        EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier(c.bundleIdentifier), std::nullopt) << c.desktopId;
    }
}

} // namespace
} // namespace app
