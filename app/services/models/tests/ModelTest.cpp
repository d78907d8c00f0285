/*
 * Builds the shared fixture. It starts the test application, creates home and root folders in a
 * temporary folder, and points HOME and QV_PLATFORM_ROOT at them. It then registers the services
 * with the fakes that the fixture fields hold, so each test steers exactly the objects the models
 * resolve. TearDown clears the container for the next test. The descriptor helpers derive a path
 * from the browser's extension installation and the domain.
 */
#include "app/services/models/tests/ModelTest.h"

#include "app/testsupport/FakeServices.h"
#include "app/testsupport/TestApplication.h"

#include "core/QVBrowserExtensionInstallationProtocol.h"
#include "core/QVBrowserExtensionManager.h"
#include "platform/di/Container.h"

#include <fstream>

namespace app::testing {

namespace fs = std::filesystem;
using platform::di::Container;

namespace {

fs::path descriptorPath(const core::QVBrowser& browser, unsigned long domain)
{
    const auto installation = browser.extensionInstallation();
    // value() throws std::bad_optional_access if the browser has no configuration directory for
    // that domain.
    return installation->configurationDirectory(domain).value() / installation->configurationFileName();
}

} // namespace

void ModelTest::SetUp()
{
    testApplication();
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "root");
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("QV_PLATFORM_ROOT", (folder / "root").c_str(), 1);
    // Registration happens after the environment variables are set.
    registerServices({
        .defaultBrowserDetector = defaultBrowserDetector,
        .browserInstallationDetector = browserInstallationDetector,
        .workspace = workspace,
        .application = application,
        .firefoxInstallationHandler = firefoxHandler,
        .jobManager = jobManager,
        .connectionManager = connectionManager,
        .tracker = tracker,
        .versionProvider = std::make_shared<FixedVersionProvider>(),
        .clock = clock,
    });
}

void ModelTest::TearDown()
{
    // The next test's SetUp registers afresh on an empty container.
    Container::shared().reset();
    ::unsetenv("QV_PLATFORM_ROOT");
}

void ModelTest::installDescriptor(const core::QVBrowser& browser, unsigned long domain) const
{
    core::QVBrowserExtensionManager().install(*browser.extensionInstallation(), domain);
}

bool ModelTest::descriptorExists(const core::QVBrowser& browser, unsigned long domain) const
{
    return fs::exists(descriptorPath(browser, domain));
}

void ModelTest::blockDescriptorFolder(const core::QVBrowser& browser, unsigned long domain) const
{
    const fs::path folderPath = descriptorPath(browser, domain).parent_path();
    fs::create_directories(folderPath.parent_path());
    // The parent is created so the stream can open. A plain file then stands where the descriptor
    // folder belongs, so writing the descriptor later fails.
    std::ofstream(folderPath) << "not a folder";
}

} // namespace app::testing
