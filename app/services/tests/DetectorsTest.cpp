/*
 * Tests the browser installation detector and the default browser detector, resolved from the
 * container, against desktop entries and mimeapps.list files written by an XDG fixture. A browser
 * counts as installed when a matching desktop entry exists and the program it names is present.
 * The default browser comes from the https scheme handler. A capturing log sink records each
 * message so tests can check what the detectors logged and at which level.
 */
#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/BrowserInstallationDetectorProtocol.h"
#include "app/services/DefaultBrowserDetectorProtocol.h"

#include "platform/di/Container.h"
#include "platform/log/CapturingSink.h"
#include "platform/workspace/tests/XdgFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace {

using core::QVBrowser;
using platform::di::Container;
using platform::log::CapturingSink;
using platform::log::Level;

class DetectorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Container::shared().reset();
        registerAppServices();
    }
    void TearDown() override { Container::shared().reset(); }

    // Writes the user's mimeapps.list so the given desktop ids, separated by semicolons when there
    // are several, become the https handler. The loop in a later test relies on each call
    // replacing the previous default.
    void setDefaultBrowser(const std::string& desktopIds)
    {
        xdg.writeMimeApps(xdg.configHome(), "mimeapps.list",
                          "[Default Applications]\nx-scheme-handler/https=" + desktopIds + "\n");
    }

    platform::workspace::testing::XdgFixture xdg;
    // Installed for the fixture's lifetime so every log line a detector writes during a test can
    // be inspected.
    CapturingSink::Installation capture = CapturingSink::install();
};

TEST_F(DetectorsTest, InstalledBrowsersAreThoseTheDesktopKnows)
{
    // The entries go to the first data dir, the data home and the second data dir, so detection
    // must search all three locations.
    xdg.writeBrowser(xdg.dataDir(0), "google-chrome.desktop");
    xdg.writeBrowser(xdg.dataHome(), "org.mozilla.firefox.desktop");
    xdg.writeBrowser(xdg.dataDir(1), "org.example.Browser.desktop");
    const auto detector = Container::shared().resolve(keys::browserInstallationDetector);

    const struct {
        QVBrowser browser;
        bool installed;
    } cases[] = {
        {QVBrowser::chrome(), true},
        {QVBrowser::edge(), false},
        {QVBrowser::firefox(), true},
        {QVBrowser::safari(), false},
        {QVBrowser::other("org.example.Browser"), true},
        {QVBrowser::other("org.example.Missing"), false},
    };
    for (const auto& c : cases) {
        // Cleared per case so the check below sees only this lookup's lines. A browser that is not
        // installed logs this info line; an installed one does not.
        capture->clear();
        EXPECT_EQ(detector->isInstalled(c.browser), c.installed) << c.browser.bundleIdentifier();
        const std::string line = "'" + c.browser.bundleIdentifier() + "' not found in user context!";
        EXPECT_EQ(capture->contains(Level::info, line), !c.installed) << c.browser.bundleIdentifier();
    }
}

TEST_F(DetectorsTest, ABrowserRemovedFromTheDiskIsNoLongerInstalled)
{
    const auto edge = xdg.writeBrowser(xdg.dataDir(0), "microsoft-edge.desktop");
    const auto detector = Container::shared().resolve(keys::browserInstallationDetector);
    EXPECT_TRUE(detector->isInstalled(QVBrowser::edge()));
    std::filesystem::remove(edge);
    // Detection reads the disk on each call, so deleting the entry after a positive answer turns
    // the next answer negative.
    EXPECT_FALSE(detector->isInstalled(QVBrowser::edge()));
    EXPECT_TRUE(capture->contains(Level::info, "'com.microsoft.edgemac' not found in user context!"));
}

TEST_F(DetectorsTest, ABrowserWhoseProgramIsGoneIsNeitherInstalledNorTheDefault)
{
    // A path under the fixture root that is never created, used as the browser's program.
    const auto gone = (xdg.root() / "opt/google/chrome/chrome").string();
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"TryExec", {"Type=Application", "TryExec=" + gone, "Exec=" + xdg.recorder().string() + " %U"}},
        {"Exec", {"Type=Application", "Exec=" + gone + " %U"}},
    };
    const auto installation = Container::shared().resolve(keys::browserInstallationDetector);
    const auto defaultBrowser = Container::shared().resolve(keys::defaultBrowserDetector);
    setDefaultBrowser("google-chrome.desktop");
    for (const auto& c : cases) {
        // Rewriting the same desktop id replaces the previous case's entry.
        xdg.writeEntry(xdg.dataDir(0), "google-chrome.desktop", c.lines);
        EXPECT_FALSE(installation->isInstalled(QVBrowser::chrome())) << c.what;
        EXPECT_EQ(defaultBrowser->detectDefaultBrowser(), std::nullopt) << c.what;
    }
}

TEST_F(DetectorsTest, OnAFreshDesktopTheDefaultBrowserIsTheOneThatDeclaresWebAddresses)
{
    // No mimeapps.list is written here, yet the only browser entry present is reported as the
    // default. firefox-esr.desktop is recognised as Firefox.
    xdg.writeBrowser(xdg.dataDir(1), "firefox-esr.desktop");
    const auto detector = Container::shared().resolve(keys::defaultBrowserDetector);
    EXPECT_EQ(detector->detectDefaultBrowser(), QVBrowser::firefox());
}

TEST_F(DetectorsTest, TheDefaultBrowserIsTheHandlerOfTheMakersSite)
{
    const struct {
        const char* defaults;
        std::optional<QVBrowser> browser;
    } cases[] = {
        {"firefox.desktop", QVBrowser::firefox()},
        {"org.mozilla.firefox.desktop", QVBrowser::firefox()},
        {"google-chrome.desktop", QVBrowser::chrome()},
        {"com.microsoft.Edge.desktop", QVBrowser::edge()},
        {"not-installed.desktop;chromium.desktop", QVBrowser::other("chromium")},
    };
    for (const char* id : {"firefox.desktop", "org.mozilla.firefox.desktop", "google-chrome.desktop",
                           "com.microsoft.Edge.desktop", "chromium.desktop"})
        xdg.writeBrowser(xdg.dataDir(0), id);
    const auto detector = Container::shared().resolve(keys::defaultBrowserDetector);
    for (const auto& c : cases) {
        setDefaultBrowser(c.defaults);
        EXPECT_EQ(detector->detectDefaultBrowser(), c.browser) << c.defaults;
    }
    // After the loop the chromium default is still in effect, so this checks how an other
    // browser's name is displayed.
    EXPECT_EQ(detector->detectDefaultBrowser()->displayName(), "Other - 'chromium'");
    // Successful detections log nothing under the app category.
    EXPECT_TRUE(capture->texts("app").empty());
}

TEST_F(DetectorsTest, NoHandlerForWebAddressesMeansNoDefaultBrowser)
{
    // firefox.desktop exists, but the https handler names an id with no entry. So no default is
    // found, and the failure is logged exactly once, at notice level.
    xdg.writeApplication(xdg.dataDir(0), "firefox.desktop");
    setDefaultBrowser("removed-browser.desktop");
    const auto detector = Container::shared().resolve(keys::defaultBrowserDetector);
    EXPECT_EQ(detector->detectDefaultBrowser(), std::nullopt);
    const auto lines = capture->texts("app");
    EXPECT_EQ(std::ranges::count(lines, "Could not detect default browser!"), 1);
    EXPECT_TRUE(capture->contains(Level::notice, "Could not detect default browser!"));
}

} // namespace
} // namespace app
