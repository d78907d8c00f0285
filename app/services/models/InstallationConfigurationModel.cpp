/*
 * Runs the configuration page. Once the event loop turns, it detects the default browser, the
 * installed browsers and the installed extensions, preselecting options; after a minimum splash
 * time it marks setup finished and tracks the installer's start. The install button either starts
 * the installation at once or, when an installed extension was deselected, fills a dialog message.
 * Continuing removes those extensions, first for the current user in the background, then through
 * the daemon if any remain in the local domain, and starts the installation afterwards. Starting
 * writes the domain, options and state into the shared environment, in that order.
 */
#include "app/services/models/InstallationConfigurationModel.h"

#include "app/services/AppLogger.h"
#include "app/services/Links.h"
#include "app/services/analytics/TrackingEvents.h"
#include "app/services/concurrency/Background.h"
#include "app/services/connection/CurrentDaemon.h"

#include "app/ui/LocalizationKey.h"
#include "core/FileSystemDomain.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>

namespace app {

using core::QVBrowser;
using core::QVInstallationOptions;

namespace {

// The splash lasts at least this long on the injected clock, however quickly detection ends.
constexpr std::chrono::milliseconds minimumSplashTime{500};

/// The localised name of a browser that has an option.
QString browserName(const QVBrowser& browser)
{
    switch (browser.browserCase()) {
    case QVBrowser::Case::chrome: return localizedString(LocalizationKey::chrome);
    case QVBrowser::Case::edge: return localizedString(LocalizationKey::edge);
    default: return localizedString(LocalizationKey::firefox);
    }
}

} // namespace

InstallationConfigurationModel::InstallationConfigurationModel(QObject* parent) : PageModel(parent)
{
    // From the event loop: whoever made the model sets its delegate first.
    QTimer::singleShot(0, this, [this] { performStartupDetection(); });
}

QString InstallationConfigurationModel::defaultBrowserIdentifier() const
{
    return defaultBrowser_ ? QString::fromStdString(defaultBrowser_->bundleIdentifier()) : QString();
}

void InstallationConfigurationModel::setInstallationOptions(QVInstallationOptions options)
{
    installationOptions_ = options;
    emit installationOptionsChanged();
}

void InstallationConfigurationModel::insertInstallationOptions(QVInstallationOptions options)
{
    setInstallationOptions(installationOptions_ | options);
}

void InstallationConfigurationModel::setInstallGlobally(bool installGlobally)
{
    installGlobally_ = installGlobally;
    emit installGloballyChanged();
}

void InstallationConfigurationModel::setShowDialog(bool showDialog)
{
    showDialog_ = showDialog;
    emit showDialogChanged();
}

QCoro::Task<> InstallationConfigurationModel::performStartupDetection()
{
    const QPointer<InstallationConfigurationModel> self(this);
    // The sleep starts before detection, so detection time counts toward the minimum.
    auto splash = clock_->sleep(minimumSplashTime);
    detectDefaultBrowser();
    detectInstalledBrowsers();
    detectInstalledExtensions();
    co_await splash;
    // A model destroyed during the splash does nothing more.
    if (!self)
        co_return;
    if (auto* delegate = applicationDelegate())
        delegate->setSetupFinished(true);
    // Sent after setup has finished, when the options of uninstalled browsers are already known.
    sendInstallerStarted();
}

void InstallationConfigurationModel::detectDefaultBrowser()
{
    // Reset on every call, even to none; only a detected browser notifies and preselects its
    // option.
    defaultBrowser_ = defaultBrowserDetector_->detectDefaultBrowser();
    if (!defaultBrowser_)
        return;
    emit defaultBrowserChanged();
    if (const auto option = QVInstallationOptions::fromBrowser(*defaultBrowser_))
        insertInstallationOptions(*option);
}

void InstallationConfigurationModel::detectInstalledBrowsers()
{
    for (const auto& browser : QVBrowser::knownBrowsers()) {
        const auto option = QVInstallationOptions::fromBrowser(browser);
        // Browsers without an option are skipped; each uninstalled one adds its option and
        // notifies.
        if (!browserInstallationDetector_->isInstalled(browser) && option) {
            optionsOfNotInstalledBrowsers_.insert(*option);
            emit optionsOfNotInstalledBrowsersChanged();
        }
    }
}

void InstallationConfigurationModel::detectInstalledExtensions()
{
    for (const auto& browser : QVBrowser::knownBrowsers()) {
        const auto installation = browser.extensionInstallation();
        const auto option = QVInstallationOptions::fromBrowser(browser);
        // Needs detectInstalledBrowsers to have run first, since extensions of uninstalled
        // browsers are never looked for.
        if (!installation || !option || optionsOfNotInstalledBrowsers_.contains(*option))
            continue;
        // Installed in either the user or the local domain counts, and the option is then
        // preselected.
        if (browserExtensionManager_->isInstalled(*installation, core::userDomain)
            || browserExtensionManager_->isInstalled(*installation, core::localDomain)) {
            extensionsInstalled_.insert(*option);
            emit extensionsInstalledChanged();
            insertInstallationOptions(*option);
        }
    }
}

void InstallationConfigurationModel::sendInstallerStarted()
{
    // Available means not among the options of uninstalled browsers.
    const auto available = [this](QVInstallationOptions option) { return !optionsOfNotInstalledBrowsers_.contains(option); };
    segmentTracker_->track(TrackingEvents::InstallerStartedEvent{TrackingEvents::InstallerStartedEvent::EventProperties{
        defaultBrowser_ ? defaultBrowser_->bundleIdentifier() : "Unidentified browser",
        available(QVInstallationOptions::chrome),
        available(QVInstallationOptions::edge),
        available(QVInstallationOptions::firefox),
    }});
}

void InstallationConfigurationModel::installButtonClicked()
{
    // Ignored while a removal is running.
    if (removingExtensions_)
        return;
    QStringList removed;
    QStringList selected;
    for (const auto& browser : QVBrowser::knownBrowsers()) {
        const auto option = QVInstallationOptions::fromBrowser(browser);
        if (!option)
            continue;
        // An installed extension left unselected goes into the dialog: with chrome installed and
        // only edge selected, chrome's name goes into removed and edge's into selected.
        if (extensionsInstalled_.contains(*option) && !installationOptions_.contains(*option)) {
            setShowDialog(true);
            removed.append(browserName(browser));
        }
        if (installationOptions_.contains(*option))
            selected.append(browserName(browser));
    }
    // With no such extension, and no dialog shown before, the installation starts at once.
    if (!showDialog_) {
        startInstallation();
        return;
    }
    // The first placeholder takes the selected names and the second the removed ones, each list
    // joined with commas.
    dialogMessage_ = localizedString(LocalizationKey::dialogMessage).arg(selected.join(", "), removed.join(", "));
    emit dialogMessageChanged();
}

void InstallationConfigurationModel::continueButtonClicked()
{
    if (removingExtensions_)
        return;
    // Set before the removal, so repeated clicks on either button are ignored until it ends.
    setRemovingExtensions(true);
    // A detached coroutine that holds the model weakly; it clears the flag and starts the
    // installation only if the model still exists.
    [](QPointer<InstallationConfigurationModel> self) -> QCoro::Task<> {
        auto removal = self->removeDeselectedExtensions();
        co_await removal;
        if (!self)
            co_return;
        self->setRemovingExtensions(false);
        self->startInstallation();
    }(this);
}

void InstallationConfigurationModel::setRemovingExtensions(bool removing)
{
    // Notifies only on a real change.
    if (removingExtensions_ == removing)
        return;
    removingExtensions_ = removing;
    emit removingExtensionsChanged();
}

QCoro::Task<> InstallationConfigurationModel::removeDeselectedExtensions()
{
    const QPointer<InstallationConfigurationModel> self(this);
    auto currentUser = removeForCurrentUser(deselectedExtensions());
    const QVInstallationOptions forAllUsers = co_await currentUser;
    // The daemon is contacted only when some deselected extension is still installed for all
    // users.
    if (!self || forAllUsers.isEmpty())
        co_return;
    auto allUsers = removeForAllUsers();
    co_await allUsers;
}

QCoro::Task<QVInstallationOptions> InstallationConfigurationModel::removeForCurrentUser(QVInstallationOptions deselected)
{
    const auto manager = browserExtensionManager_.get();
    // File operations run off the main thread, the page stays responsive.
    auto removal = runInBackground([manager, deselected] {
        QVInstallationOptions forAllUsers;
        for (const auto& browser : QVBrowser::knownBrowsers()) {
            const auto installation = browser.extensionInstallation();
            const auto option = QVInstallationOptions::fromBrowser(browser);
            if (!installation || !option || !deselected.contains(*option))
                continue;
            // A failed user-domain removal is logged, and the loop goes on with the next browser.
            if (manager->isInstalled(*installation, core::userDomain)) {
                try {
                    manager->remove(*installation, core::userDomain);
                } catch (const std::exception& error) {
                    logger().error("Failed to remove %{public}s extension: %@.", {browser.bundleIdentifier(), error});
                }
            }
            // Local-domain copies are only collected here, for removal through the daemon.
            if (manager->isInstalled(*installation, core::localDomain))
                forAllUsers.insert(*option);
        }
        return forAllUsers;
    });
    const QVInstallationOptions forAllUsers = co_await removal;
    co_return forAllUsers;
}

QCoro::Task<> InstallationConfigurationModel::removeForAllUsers()
{
    const QPointer<InstallationConfigurationModel> self(this);
    const auto connectionManager = connectionManager_.get();
    try {
        // The removal waits for ensureCurrentDaemon to complete; a throw there skips it.
        auto ready = ensureCurrentDaemon(connectionManager, jobManager_.get(), versionProvider_.get());
        co_await ready;
        if (!self)
            co_return;
        auto removal = connectionManager->remove(deselectedExtensions());
        co_await removal;
    } catch (const std::exception& error) {
        logger().error("Failed to remove global extensions: %@.", {error});
    }
}

void InstallationConfigurationModel::startInstallation()
{
    logger().notice("Starting installation for options: [%{public}s].", {installationOptions_.description()});
    if (auto* delegate = applicationDelegate())
        delegate->setInstallationDomain(installGlobally_ ? JobDomain::systemDomain : JobDomain::userDomain);
    if (auto* delegate = applicationDelegate())
        delegate->setInstallationOptions(installationOptions_);
    // Writing installation switches the window to the installing page.
    if (auto* delegate = applicationDelegate())
        delegate->setInstallationState(InstallationState::installation);
    // The window shows the installing page, which starts the run, only once this has returned: the
    // run cannot report its end before this reports its start.
    segmentTracker_->track(TrackingEvents::InstallationStartedEvent{TrackingEvents::InstallationStartedEvent::EventProperties{
        installationOptions_.contains(QVInstallationOptions::chrome),
        installationOptions_.contains(QVInstallationOptions::edge),
        installationOptions_.contains(QVInstallationOptions::firefox),
        installGlobally_,
    }});
}

void InstallationConfigurationModel::openSafariExtensionPage()
{
    const auto& url = safariExtensionAppStorePageURL();
    if (!url) {
        logger().error("Failed to create an URL for the Quorvel For Safari Extension App Store page.");
        return;
    }
    // The event is tracked only when the page opened.
    if (workspace_->open(*url))
        segmentTracker_->track(TrackingEvents::InstallSafariExtensionEvent{});
    else
        logger().error("Failed to open Quorvel For Safari Extension page.");
}

} // namespace app
