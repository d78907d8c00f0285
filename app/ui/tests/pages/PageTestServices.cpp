/*
 * Implements the page tests' control object. `reset` makes a new temporary folder with home and
 * root subfolders, points HOME and QV_PLATFORM_ROOT at them, and registers a fresh set of fakes,
 * so page models made afterwards run against them. The setters change fields of those fakes, and
 * the queries copy what the fakes recorded into Qt string lists for QML. `installDescriptor` and
 * `descriptorExists` use the real browser and extension-manager types, whose paths the environment
 * set by `reset` governs.
 */
#include "app/ui/tests/pages/PageTestServices.h"

#include "app/services/JobManagerError.h"
#include "core/QVBrowserExtensionManager.h"

#include <cstdlib>
#include <filesystem>

namespace app::testing {

namespace fs = std::filesystem;

namespace {

// The only browsers `setInstalledBrowsers` can mark missing; an identifier outside this list never
// is.
const std::vector<std::string> knownBundleIdentifiers = {"com.google.Chrome", "com.microsoft.edgemac", "org.mozilla.firefox"};

} // namespace

PageTestServices::PageTestServices()
{
    // The full reset runs on construction, so the object is usable before QML first calls `reset`.
    reset();
}

void PageTestServices::reset()
{
    // A new folder each time; the previous one is released when the pointer is replaced.
    folder_ = std::make_unique<platform::testing::TemporaryFolder>();
    fs::create_directories(folder_->path() / "home");
    fs::create_directories(folder_->path() / "root");
    ::setenv("HOME", (folder_->path() / "home").c_str(), 1);
    ::setenv("QV_PLATFORM_ROOT", (folder_->path() / "root").c_str(), 1);
    fakes_ = FakeServices::all();
    registerServices(fakes_);
}

void PageTestServices::setInstalledBrowsers(const QStringList& bundleIdentifiers)
{
    // Cleared first so each call states the whole set: for example, ["com.google.Chrome"] leaves
    // Edge and Firefox missing.
    fakes_.browserInstallationDetector->missing.clear();
    for (const auto& identifier : knownBundleIdentifiers)
        if (!bundleIdentifiers.contains(QString::fromStdString(identifier)))
            fakes_.browserInstallationDetector->missing.insert(identifier);
}

void PageTestServices::setDefaultBrowser(const QString& bundleIdentifier)
{
    // An empty identifier means no default browser; any other is looked up as a browser.
    if (bundleIdentifier.isEmpty())
        fakes_.defaultBrowserDetector->defaultBrowser.reset();
    else
        fakes_.defaultBrowserDetector->defaultBrowser = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString());
}

void PageTestServices::installDescriptor(const QString& bundleIdentifier, int domain)
{
    const auto browser = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString());
    // The result of `extensionInstallation` is dereferenced, so the identifier must name a browser
    // that has one. The domain goes over as the manager's unsigned value: 1 for the current user,
    // 2 for all users.
    core::QVBrowserExtensionManager().install(*browser.extensionInstallation(), static_cast<unsigned long>(domain));
}

bool PageTestServices::descriptorExists(const QString& bundleIdentifier, int domain) const
{
    const auto installation = core::QVBrowser::fromBundleIdentifier(bundleIdentifier.toStdString()).extensionInstallation();
    const auto folder = installation->configurationDirectory(static_cast<unsigned long>(domain));
    // False when the domain has no configuration folder, before any look for the file.
    return folder && fs::exists(*folder / installation->configurationFileName());
}

void PageTestServices::refuseAuthorization()
{
    // An older daemon has to be blessed again, which needs the right.
    fakes_.connectionManager->daemonVersion = "0.9";
    // Once the old version forces a blessing, this error makes the blessing fail as a refused
    // right would.
    fakes_.jobManager->failure = std::make_exception_ptr(JobManagerError::authorizationServiceError(-60005));
}

void PageTestServices::failDaemonInstallations()
{
    fakes_.connectionManager->installFailure = std::make_exception_ptr(std::runtime_error("The daemon refused."));
}

QStringList PageTestServices::trackedEvents() const
{
    QStringList names;
    for (const auto& name : fakes_.tracker->names())
        names << QString::fromStdString(name);
    return names;
}

QStringList PageTestServices::trackedProperties() const
{
    QStringList properties;
    // An event without properties gives an empty string, keeping one entry per tracked event.
    for (const auto& event : fakes_.tracker->events)
        properties << QString::fromStdString(event.properties ? event.properties->dump() : "");
    return properties;
}

QStringList PageTestServices::openedUrls() const
{
    QStringList urls;
    for (const auto& url : fakes_.workspace->opened)
        urls << QString::fromStdString(url);
    return urls;
}

QStringList PageTestServices::daemonCalls() const
{
    QStringList calls;
    for (const auto& call : fakes_.connectionManager->calls)
        calls << QString::fromStdString(call);
    return calls;
}

int PageTestServices::terminations() const
{
    // Counts every recorded termination, not distinct callers.
    return static_cast<int>(fakes_.application->terminatedBy.size());
}

} // namespace app::testing
