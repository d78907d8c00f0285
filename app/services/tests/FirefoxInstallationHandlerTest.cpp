/*
 * Tests the Firefox installation handler. installExtension, waited on through testing::wait, looks
 * up a Firefox desktop entry and opens it on the extension page. The fixture's recording script
 * captures the arguments the browser was started with, and a capturing log sink shows which
 * outcome was logged. Failures reach the caller as thrown errors: a handler error when no Firefox
 * entry exists, and the platform's POSIX error when the program cannot start.
 */
#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/FirefoxInstallationHandler.h"
#include "app/testsupport/TestApplication.h"

#include "platform/di/Container.h"
#include "platform/foundation/Error.h"
#include "platform/log/CapturingSink.h"
#include "platform/workspace/tests/XdgFixture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace app {
namespace {

using platform::di::Container;
using platform::log::CapturingSink;
using platform::log::Level;

class FirefoxInstallationHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::testApplication();
        Container::shared().reset();
        registerAppServices();
    }
    void TearDown() override { Container::shared().reset(); }

    void installExtension()
    {
        const auto handler = Container::shared().resolve(keys::firefoxInstallationHandler);
        // Blocks until the asynchronous install finishes and rethrows its error, which the tests'
        // catch blocks rely on.
        testing::wait(handler->installExtension());
    }

    platform::workspace::testing::XdgFixture xdg;
    CapturingSink::Installation capture = CapturingSink::install();
};

TEST_F(FirefoxInstallationHandlerTest, TheExtensionPageIsOnTheAddOnsSite)
{
    ASSERT_TRUE(firefoxExtensionPageURL());
    EXPECT_EQ(firefoxExtensionPageURL()->string(), "https://addons.mozilla.org/firefox/addon/quorvel-password-manager/");
}

TEST_F(FirefoxInstallationHandlerTest, OpensFirefoxOnTheExtensionPage)
{
    // An entry named firefox-esr.desktop is enough for the handler to find Firefox.
    xdg.writeBrowser(xdg.dataDir(0), "firefox-esr.desktop");
    installExtension();
    EXPECT_EQ(xdg.recordedArguments(), (std::vector<std::string>{firefoxExtensionPageURL()->string()}));
    EXPECT_TRUE(capture->contains(Level::debug, "Successfully opened Firefox.app with a tab leading to the extension URL."));
}

TEST_F(FirefoxInstallationHandlerTest, WithoutFirefoxItOpensNothing)
{
    xdg.writeBrowser(xdg.dataDir(0), "google-chrome.desktop");
    try {
        installExtension();
        ADD_FAILURE() << "no error";
    } catch (const FirefoxInstallationHandler::Error& error) {
        EXPECT_EQ(error, FirefoxInstallationHandler::Error(FirefoxInstallationHandler::Error::Case::firefoxAppMissing));
    }
    EXPECT_TRUE(capture->contains(Level::fault, "Did not find Firefox app - this function should not be called on such code paths!"));
    // The absence of a recording file shows that no program was started.
    EXPECT_FALSE(std::filesystem::exists(xdg.recording()));
}

TEST_F(FirefoxInstallationHandlerTest, TheWorkspaceErrorReachesTheCallerUnchanged)
{
    // Installed, but its program cannot start: the interpreter it names is gone.
    const auto firefox = xdg.root() / "bin" / "firefox";
    // The script's interpreter line names a file that does not exist. Starting the script
    // therefore fails with ENOENT, even though the script itself exists and is executable.
    platform::workspace::testing::XdgFixture::writeFile(firefox, "#!" + (xdg.root() / "no-such-interpreter").string() + "\n");
    std::filesystem::permissions(firefox, std::filesystem::perms::owner_all);
    xdg.writeEntry(xdg.dataDir(0), "firefox.desktop", {"Type=Application", "Exec=" + firefox.string() + " %u"});
    try {
        installExtension();
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.domain(), platform::Error::posixDomain);
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The success line must not be logged when starting fails.
    EXPECT_FALSE(capture->contains(Level::debug, "Successfully opened Firefox.app with a tab leading to the extension URL."));
}

} // namespace
} // namespace app
