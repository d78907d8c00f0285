#include "app/ui/tests/pages/PageTestServices.h"

#include "app/services/AppRegistrations.h"
#include "app/services/JobManagerError.h"
#include "core/QVBrowserExtensionManager.h"
#include "platform/di/Container.h"

#include <cstdlib>
#include <filesystem>

namespace app::testing {

namespace fs = std::filesystem;
using platform::di::Container;

namespace {

const std::vector<std::string> knownBundleIdentifiers = {"com.google.Chrome", "com.microsoft.edgemac", "org.mozilla.firefox"};

} // namespace

PageTestServices::PageTestServices()
{
    reset();
}

void PageTestServices::reset()
{
    folder_ = std::make_unique<platform::testing::TemporaryFolder>();
    fs::create_directories(folder_->path() / "home");
    fs::create_directories(folder_->path() / "root");
    ::setenv("HOME", (folder_->path() / "home").c_str(), 1);
    ::setenv("QV_PLATFORM_ROOT", (folder_->path() / "root").c_str(), 1);
    defaultBrowserDetector_ = std::make_shared<FakeDefaultBrowserDetector>();
    browserInstallationDetector_ = std::make_shared<FakeBrowserInstallationDetector>();
    workspace_ = std::make_shared<FakeWorkspace>();
    application_ = std::make_shared<FakeApplication>();
    firefoxHandler_ = std::make_shared<FakeFirefoxInstallationHandler>();
    jobManager_ = std::make_shared<FakeJobManager>();
    connectionManager_ = std::make_shared<FakeConnectionManager>();
    tracker_ = std::make_shared<RecordingTracker>();
    registerServices();
}

void PageTestServices::registerServices()
{
    Container::shared().reset();
    registerAppServices();
    Container::shared().registerInstance<DefaultBrowserDetectorProtocol>("defaultBrowserDetector", defaultBrowserDetector_);
    Container::shared().registerInstance<BrowserInstallationDetectorProtocol>("browserInstallationDetector", browserInstallationDetector_);
    Container::shared().registerInstance<WorkspaceProtocol>("workspace", workspace_);
    Container::shared().registerInstance<ApplicationProtocol>("application", application_);
    Container::shared().registerInstance<FirefoxInstallationHandlerProtocol>("firefoxInstallationHandler", firefoxHandler_);
    Container::shared().registerInstance<JobManagerProtocol>("jobManager", jobManager_);
    Container::shared().registerInstance<ConnectionManagerProtocol>("connectionManager", connectionManager_);
    Container::shared().registerInstance<SegmentTrackerProtocol>("segmentTracker", tracker_);
    Container::shared().registerInstance<qvdaemon::VersionProviderProtocol>("versionProvider", std::make_shared<FixedVersionProvider>());
}

void PageTestServices::setInstalledBrowsers(const QStringList& bundleIdentifiers)
{
    browserInstallationDetector_->missing.clear();
    for (const auto& identifier : knownBundleIdentifiers)
        if (!bundleIdentifiers.contains(QString::fromStdString(identifier)))
            browserInstallationDetector_->missing.insert(identifier);
}

void PageTestServices::setDefaultBrowser(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        defaultBrowserDetector_->defaultBrowser.reset();
    else
        defaultBrowserDetector_->defaultBrowser = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString());
}

void PageTestServices::installDescriptor(const QString& bundleIdentifier, int domain)
{
    const auto browser = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString());
    core::QVBrowserExtensionManager().install(*browser.extensionInstallation(), static_cast<unsigned long>(domain));
}

bool PageTestServices::descriptorExists(const QString& bundleIdentifier, int domain) const
{
    const auto installation = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString()).extensionInstallation();
    const auto folder = installation->configurationDirectory(static_cast<unsigned long>(domain));
    return folder && fs::exists(*folder / installation->configurationFileName());
}

void PageTestServices::refuseAuthorization()
{
    // An older daemon has to be blessed again, which needs the right.
    connectionManager_->daemonVersion = "0.9";
    jobManager_->failure = std::make_exception_ptr(JobManagerError::authorizationServiceError(-60005));
}

void PageTestServices::failDaemonInstallations()
{
    connectionManager_->installFailure = std::make_exception_ptr(std::runtime_error("The daemon refused."));
}

QStringList PageTestServices::trackedEvents() const
{
    QStringList names;
    for (const auto& name : tracker_->names())
        names << QString::fromStdString(name);
    return names;
}

QStringList PageTestServices::trackedProperties() const
{
    QStringList properties;
    for (const auto& event : tracker_->events)
        properties << QString::fromStdString(event.properties ? event.properties->dump() : "");
    return properties;
}

QStringList PageTestServices::openedUrls() const
{
    QStringList urls;
    for (const auto& url : workspace_->opened)
        urls << QString::fromStdString(url);
    return urls;
}

QStringList PageTestServices::daemonCalls() const
{
    QStringList calls;
    for (const auto& call : connectionManager_->calls)
        calls << QString::fromStdString(call);
    return calls;
}

int PageTestServices::terminations() const
{
    return static_cast<int>(application_->terminatedBy.size());
}

} // namespace app::testing
