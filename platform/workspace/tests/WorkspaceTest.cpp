/*
 * Exercises Workspace against a private XDG tree: finding an application entry by bundle
 * identifier, choosing the default handler of an address from the mimeapps.list files, mapping an
 * entry back to its identifier, and starting applications. Each test gets a fresh XdgFixture,
 * whose constructor resets the desktop variables, then writes entries and lists into it and checks
 * the answers. Launched entries run the fixture's recorder, so the received arguments can be
 * compared.
 */
#include "platform/workspace/Workspace.h"

#include "platform/workspace/WorkspaceError.h"
#include "platform/workspace/tests/XdgFixture.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace platform::workspace {
namespace {

using testing::XdgFixture;

// Throws on text that Url rejects, so a mistyped test address fails the test instead of
// dereferencing an empty optional.
Url url(const std::string& text)
{
    auto parsed = Url::parse(text);
    if (!parsed)
        throw std::invalid_argument("not an address: " + text);
    return *parsed;
}

// xdg is declared before workspace, so the XDG variables are already set when workspace is built,
// and each test's new fixture sets them again.
class WorkspaceTest : public ::testing::Test {
protected:
    XdgFixture xdg;
    // Maps one bundle identifier to two desktop ids; the same table answers the reverse question
    // in bundleIdentifierOfApplication.
    Workspace workspace{ApplicationIdentifiers({{"org.example.Reader", "reader.desktop"},
                                                {"org.example.Reader", "org.example.ReaderClassic.desktop"}})};
};

// Finding an application by bundle identifier.

TEST_F(WorkspaceTest, FindsTheEntryNamedAfterTheBundleIdentifierFirst)
{
    // The entry named after the identifier lives in the lower-precedence dataDir(1), yet it beats
    // reader.desktop in dataDir(0).
    const auto own = xdg.writeBrowser(xdg.dataDir(1), "org.example.Reader.desktop");
    xdg.writeBrowser(xdg.dataDir(0), "reader.desktop");
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Reader"), own);
}

TEST_F(WorkspaceTest, FindsTheKnownDesktopIdsOfABundleIdentifier)
{
    for (const char* desktopId : {"reader.desktop", "org.example.ReaderClassic.desktop"}) {
        const auto entry = xdg.writeBrowser(xdg.dataDir(0), desktopId);
        EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Reader"), entry) << desktopId;
        // A Workspace without the table knows no other names for the identifier.
        EXPECT_EQ(Workspace().urlForApplicationWithBundleIdentifier("org.example.Reader"), std::nullopt) << desktopId;
        std::filesystem::remove(entry);
        // After the file is removed, the same workspace finds nothing, so each lookup sees the
        // folders as they are at the call.
        EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Reader"), std::nullopt) << desktopId;
    }
}

TEST_F(WorkspaceTest, FindsAnyOtherIdentifierOnlyByItsOwnDesktopId)
{
    const auto entry = xdg.writeBrowser(xdg.dataHome(), "org.example.Browser.desktop");
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Browser"), entry);
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Missing"), std::nullopt);
}

TEST_F(WorkspaceTest, FindsEntriesInVendorSubfolders)
{
    const auto entry = xdg.writeBrowser(xdg.dataDir(0), "vendor/browser.desktop");
    // A file in a subfolder gets the desktop id vendor-browser, joining folder and name with a
    // dash, and is looked up without the .desktop suffix.
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("vendor-browser"), entry);
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(entry), "vendor-browser");
}

TEST_F(WorkspaceTest, AnEarlierEntryThatIsNoApplicationHidesTheSameIdLater)
{
    // The working entry sits in dataDir(1); each case overwrites the same id in dataHome, which
    // comes first and hides it.
    xdg.writeBrowser(xdg.dataDir(1), "org.example.Browser.desktop");
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"deleted", {"Type=Application", "Hidden=true", "Exec=b"}},
        {"a link", {"Type=Link", "URL=https://example.org/"}},
        {"malformed", {"Exec"}},
    };
    for (const auto& c : cases) {
        xdg.writeEntry(xdg.dataHome(), "org.example.Browser.desktop", c.lines);
        EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("org.example.Browser"), std::nullopt) << c.what;
    }
}

TEST_F(WorkspaceTest, IdentifiersCannotReachOutsideTheApplicationFolders)
{
    // The file lands in data-home itself, outside its applications folder, and the identifier
    // climbing out with .. must find nothing.
    xdg.writeBrowser(xdg.dataHome(), "../outside.desktop");
    EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("../outside"), std::nullopt);
}

// The default application of a web address.

TEST_F(WorkspaceTest, NoHandlerGivesNothing)
{
    // writeApplication declares no scheme and no mimeapps.list exists, so nothing handles https.
    xdg.writeApplication(xdg.dataDir(0), "reader.desktop");
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), std::nullopt);
}

TEST_F(WorkspaceTest, TheFirstListedInstalledDefaultWins)
{
    const auto reader = xdg.writeBrowser(xdg.dataDir(0), "reader.desktop");
    xdg.writeBrowser(xdg.dataDir(0), "other.desktop");
    // not-installed.desktop is skipped, and the first installed entry in list order is taken.
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list",
                      "[Default Applications]\nx-scheme-handler/https=not-installed.desktop;reader.desktop;other.desktop\n");
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), reader);
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(*workspace.urlForApplicationToOpenURL(url("https://a.example/"))),
              "org.example.Reader");
}

TEST_F(WorkspaceTest, FilesAreReadInTheirOrderOfPrecedence)
{
    // All four entries live in dataDir(0), each named after the list file that makes it the
    // default.
    const auto home = xdg.writeBrowser(xdg.dataDir(0), "home.desktop");
    const auto configDir = xdg.writeBrowser(xdg.dataDir(0), "config-dir.desktop");
    const auto dataHome = xdg.writeBrowser(xdg.dataDir(0), "data-home.desktop");
    const auto dataDir = xdg.writeBrowser(xdg.dataDir(0), "data-dir.desktop");
    const auto list = [](const char* id) { return std::string("[Default Applications]\nx-scheme-handler/https=") + id + "\n"; };
    // Each list written next has higher precedence than the last: data dirs, then data home, then
    // config dirs, then config home.
    xdg.writeMimeApps(xdg.dataDir(1) / "applications", "mimeapps.list", list("data-dir.desktop"));
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), dataDir);
    xdg.writeMimeApps(xdg.dataHome() / "applications", "mimeapps.list", list("data-home.desktop"));
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), dataHome);
    xdg.writeMimeApps(xdg.configDir(), "mimeapps.list", list("config-dir.desktop"));
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), configDir);
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list", list("home.desktop"));
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), home);
}

TEST_F(WorkspaceTest, TheCurrentDesktopsListWinsOverThePlainOne)
{
    xdg.writeBrowser(xdg.dataDir(0), "plain.desktop");
    const auto kde = xdg.writeBrowser(xdg.dataDir(0), "kde.desktop");
    const auto gnome = xdg.writeBrowser(xdg.dataDir(0), "gnome.desktop");
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list", "[Default Applications]\nx-scheme-handler/https=plain.desktop\n");
    xdg.writeMimeApps(xdg.configHome(), "kde-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=kde.desktop\n");
    xdg.writeMimeApps(xdg.configHome(), "gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/https=gnome.desktop\n");

    // The colon-separated desktops are tried in order, each giving a lowercased
    // <desktop>-mimeapps.list, and either beats the plain list. The variable stays set until the
    // next test's fixture unsets it.
    setenv("XDG_CURRENT_DESKTOP", "GNOME:KDE", 1);
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), gnome);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), kde);
}

TEST_F(WorkspaceTest, AddedAssociationsServeWhenNoDefaultIsInstalled)
{
    xdg.writeBrowser(xdg.dataDir(0), "removed.desktop");
    const auto added = xdg.writeBrowser(xdg.dataDir(0), "added.desktop");
    // The only default is not installed, so the added associations are used. removed.desktop is
    // dropped from them by the Removed Associations of the higher-precedence config file.
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list",
                      "[Default Applications]\nx-scheme-handler/https=gone.desktop\n"
                      "[Removed Associations]\nx-scheme-handler/https=removed.desktop\n");
    xdg.writeMimeApps(xdg.dataDir(0) / "applications", "mimeapps.list",
                      "[Added Associations]\nx-scheme-handler/https=removed.desktop;added.desktop\n");
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), added);
}

TEST_F(WorkspaceTest, AnHttpsAddressFallsBackToTheHttpHandler)
{
    const auto http = xdg.writeBrowser(xdg.dataDir(0), "org.example.Web.desktop");
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list", "[Default Applications]\nx-scheme-handler/http=org.example.Web.desktop\n");
    // No https handler is listed, so the http handler serves; other schemes get no such fallback.
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("https://a.example/")), http);
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(http), "org.example.Web");
    EXPECT_EQ(workspace.urlForApplicationToOpenURL(url("ftp://a.example/")), std::nullopt);
}

TEST_F(WorkspaceTest, BundleIdentifierOfAnApplication)
{
    const struct {
        const char* desktopId;
        const char* bundleIdentifier;
    } cases[] = {
        {"reader.desktop", "org.example.Reader"},
        {"org.example.ReaderClassic.desktop", "org.example.Reader"},
        {"org.example.Reader.desktop", "org.example.Reader"},
        {"plain.desktop", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspace.bundleIdentifierOfApplication(xdg.writeBrowser(xdg.dataDir(1), c.desktopId)),
                  c.bundleIdentifier);
    // A missing file and an entry that is not an application have no identifier.
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(xdg.root() / "missing.desktop"), std::nullopt);
    EXPECT_EQ(workspace.bundleIdentifierOfApplication(xdg.writeEntry(xdg.dataDir(1), "link.desktop", {"Type=Link"})),
              std::nullopt);
}

// Opening addresses.

TEST_F(WorkspaceTest, OpensAddressesWithAnApplicationAsSeparateArguments)
{
    const auto browser = xdg.writeBrowser(xdg.dataHome(), "fake.desktop");
    // As hostile as a valid address gets; raw blanks and double quotes are covered by ExecLineTest.
    const std::string hostile = "https://example.org/a%20b?q=';rm${IFS}-rf$(id)|x&r=1>y#z";
    const auto started = workspace.openURLs({url(hostile)}, browser, {});
    EXPECT_GT(started.processIdentifier(), 0);
    const int status = started.waitUntilExit();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The address arrives as exactly one argument, equal to Url's rendering of it, with its
    // quotes, semicolons and dollar signs untouched.
    EXPECT_EQ(xdg.recordedArguments(), (std::vector<std::string>{url(hostile).string()}));
}

// The kernel takes the statuses of the children of a process that ignores SIGCHLD (as whoever started
// it may have chosen): the application still ends, and waiting for it says its status is gone.
TEST_F(WorkspaceTest, AnApplicationWhoseStatusIsGoneEndsWithAnError)
{
    // SIGCHLD is ignored only around this launch; the previous disposition is put back so later
    // tests can wait for their children.
    struct sigaction ignored {};
    struct sigaction previous {};
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignored, &previous);
    const auto started = workspace.openURLs({url("https://a.example/")}, xdg.writeBrowser(xdg.dataHome(), "fake.desktop"), {});
    try {
        // Waiting fails with ECHILD in the POSIX domain rather than answering a status.
        started.waitUntilExit();
        ADD_FAILURE() << "a status was answered";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), Error::posixDomain);
        EXPECT_EQ(error.code(), ECHILD);
    }
    ::sigaction(SIGCHLD, &previous, nullptr);
}

TEST_F(WorkspaceTest, OpeningWithSomethingThatIsNoApplicationFails)
{
    // A missing file gives applicationNotFound. Anything readable that is not a launchable
    // application entry, including the recorder script itself, gives notAnApplication.
    const struct {
        const char* what;
        std::filesystem::path application;
        long code;
    } cases[] = {
        {"missing file", xdg.root() / "missing.desktop", WorkspaceError::applicationNotFoundCode},
        {"not a desktop entry", xdg.recorder(), WorkspaceError::notAnApplicationCode},
        {"a link", xdg.writeEntry(xdg.dataHome(), "link.desktop", {"Type=Link", "URL=https://a/"}), WorkspaceError::notAnApplicationCode},
        {"no Exec", xdg.writeEntry(xdg.dataHome(), "noexec.desktop", {"Type=Application"}), WorkspaceError::notAnApplicationCode},
        {"bad quoting", xdg.writeEntry(xdg.dataHome(), "quote.desktop", {"Type=Application", "Exec=\"b %u"}), WorkspaceError::notAnApplicationCode},
    };
    for (const auto& c : cases) {
        try {
            workspace.openURLs({url("https://a.example/")}, c.application, {});
            ADD_FAILURE() << c.what << " opened";
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), WorkspaceError::domain) << c.what;
            EXPECT_EQ(error.code(), c.code) << c.what;
        }
    }
}

TEST_F(WorkspaceTest, AProgramThatCannotStartGivesThePosixError)
{
    const auto entry = xdg.writeEntry(xdg.dataHome(), "gone.desktop",
                                      {"Type=Application", "Exec=" + (xdg.root() / "no-such-program").string() + " %u"});
    try {
        // The failed start shows up as an ENOENT thrown by openURLs itself, not as an exit status
        // of a started process.
        workspace.openURLs({url("https://a.example/")}, entry, {});
        ADD_FAILURE() << "started a missing program";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), Error::posixDomain);
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST_F(WorkspaceTest, OpenURLReachesTheDefaultBrowserThroughXdgOpen)
{
    // Without a desktop environment, xdg-open asks the mimeapps.list files when a display is set.
    setenv("DISPLAY", ":99", 1);
    xdg.writeBrowser(xdg.dataHome(), "fake-browser.desktop");
    xdg.writeMimeApps(xdg.configHome(), "mimeapps.list", "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n");
    // openURL answers a boolean instead of throwing. The default browser here is the fake entry,
    // so its recorder receives the address unchanged.
    ASSERT_TRUE(workspace.openURL(url("https://quorvel.com/?ac=1&qvnorefresh=1")));
    EXPECT_EQ(xdg.recordedArguments(), (std::vector<std::string>{"https://quorvel.com/?ac=1&qvnorefresh=1"}));
}

TEST_F(WorkspaceTest, OpenURLAnswersFalseWithoutXdgOpen)
{
    // A PATH holding only the fixture's root has no xdg-open, and openURL answers false rather
    // than throwing.
    setenv("PATH", xdg.root().c_str(), 1);
    EXPECT_FALSE(workspace.openURL(url("https://quorvel.com/")));
}

} // namespace
} // namespace platform::workspace
