#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/BrowserInstallationDetectorProtocol.h"
#include "app/services/DefaultBrowserDetectorProtocol.h"
#include "app/services/JobManagerProtocol.h"
#include "app/services/WorkspaceProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "app/services/concurrency/MonotonicClock.h"
#include "app/services/connection/ConnectionManagerProtocol.h"
#include "app/services/models/PageModel.h"
#include "core/CoreServiceKeys.h"

#include "core/QVBrowser.h"
#include "core/QVBrowserExtensionManaging.h"
#include "core/QVInstallationOptions.h"
#include "daemon/interface/VersionProviderProtocol.h"
#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Injected.h"

#include <QString>

#include <optional>

namespace app {

/// The configuration page's model. Once made, it detects the default browser, the installed
/// browsers and the extensions already installed, preselects options and ends the splash; then it
/// starts installations, removes deselected extensions and opens the Safari extension's page.
class InstallationConfigurationModel final : public PageModel {
    Q_OBJECT
    Q_PROPERTY(int extensionsInstalled READ extensionsInstalledValue NOTIFY extensionsInstalledChanged)
    Q_PROPERTY(int installationOptions READ installationOptionsValue WRITE setInstallationOptionsValue NOTIFY installationOptionsChanged)
    Q_PROPERTY(int optionsOfNotInstalledBrowsers READ optionsOfNotInstalledBrowsersValue NOTIFY optionsOfNotInstalledBrowsersChanged)
    Q_PROPERTY(QString defaultBrowser READ defaultBrowserIdentifier NOTIFY defaultBrowserChanged)
    Q_PROPERTY(bool installGlobally READ installGlobally WRITE setInstallGlobally NOTIFY installGloballyChanged)
    Q_PROPERTY(bool showDialog READ showDialog WRITE setShowDialog NOTIFY showDialogChanged)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY dialogMessageChanged)
    Q_PROPERTY(bool removingExtensions READ removingExtensions NOTIFY removingExtensionsChanged)

public:
    explicit InstallationConfigurationModel(QObject* parent = nullptr);

    /// Start-up detection; runs once, from the event loop right after the model is made. Its end
    /// comes no sooner than half a second after its start.
    QCoro::Task<> performStartupDetection();

    /// The Install button: asks for confirmation when an installed extension was deselected,
    /// otherwise starts the installation. Does nothing while a confirmed removal still runs.
    Q_INVOKABLE void installButtonClicked();
    /// Removes the installed extensions that were deselected, for the current user in process and
    /// for all users through the daemon; never fails.
    QCoro::Task<> removeDeselectedExtensions();
    /// The confirmation's continue button: removes, then starts the installation whatever the removal did.
    /// Does nothing while an earlier removal still runs, which may wait for an administrator's password.
    Q_INVOKABLE void continueButtonClicked();
    /// Hands the choice to the shared environment, which shows the installing page.
    Q_INVOKABLE void startInstallation();
    Q_INVOKABLE void openSafariExtensionPage();

    core::QVInstallationOptions extensionsInstalled() const { return extensionsInstalled_; }
    core::QVInstallationOptions installationOptions() const { return installationOptions_; }
    void setInstallationOptions(core::QVInstallationOptions options);
    core::QVInstallationOptions optionsOfNotInstalledBrowsers() const { return optionsOfNotInstalledBrowsers_; }
    const std::optional<core::QVBrowser>& defaultBrowser() const { return defaultBrowser_; }
    bool installGlobally() const { return installGlobally_; }
    void setInstallGlobally(bool installGlobally);
    bool showDialog() const { return showDialog_; }
    void setShowDialog(bool showDialog);
    const QString& dialogMessage() const { return dialogMessage_; }
    /// Whether the confirmed removal runs, during which the Install button does nothing.
    bool removingExtensions() const { return removingExtensions_; }

    int extensionsInstalledValue() const { return static_cast<int>(extensionsInstalled_.rawValue()); }
    int installationOptionsValue() const { return static_cast<int>(installationOptions_.rawValue()); }
    void setInstallationOptionsValue(int options) { setInstallationOptions(core::QVInstallationOptions(options)); }
    int optionsOfNotInstalledBrowsersValue() const { return static_cast<int>(optionsOfNotInstalledBrowsers_.rawValue()); }
    QString defaultBrowserIdentifier() const;

signals:
    void extensionsInstalledChanged();
    void installationOptionsChanged();
    void optionsOfNotInstalledBrowsersChanged();
    void defaultBrowserChanged();
    void installGloballyChanged();
    void showDialogChanged();
    void dialogMessageChanged();
    void removingExtensionsChanged();

private:
    void detectDefaultBrowser();
    void detectInstalledBrowsers();
    void detectInstalledExtensions();
    void sendInstallerStarted();
    /// Removes the current user's copies of the deselected extensions; answers those also found for all users.
    QCoro::Task<core::QVInstallationOptions> removeForCurrentUser(core::QVInstallationOptions deselected);
    /// Asks the daemon, blessing it first when needed, to remove the deselected extensions for all users.
    QCoro::Task<> removeForAllUsers();
    core::QVInstallationOptions deselectedExtensions() const { return extensionsInstalled_ - installationOptions_; }
    void insertInstallationOptions(core::QVInstallationOptions options);
    void setRemovingExtensions(bool removing);

    platform::di::Injected<core::QVBrowserExtensionManaging> browserExtensionManager_{core::keys::browserExtensionManager};
    platform::di::Injected<BrowserInstallationDetectorProtocol> browserInstallationDetector_{keys::browserInstallationDetector};
    platform::di::Injected<ConnectionManagerProtocol> connectionManager_{keys::connectionManager};
    platform::di::Injected<DefaultBrowserDetectorProtocol> defaultBrowserDetector_{keys::defaultBrowserDetector};
    platform::di::Injected<JobManagerProtocol> jobManager_{keys::jobManager};
    platform::di::Injected<SegmentTrackerProtocol> segmentTracker_{keys::segmentTracker};
    platform::di::Injected<WorkspaceProtocol> workspace_{keys::workspace};
    platform::di::Injected<qvdaemon::VersionProviderProtocol> versionProvider_{qvdaemon::keys::versionProvider};
    platform::di::Injected<MonotonicClock> clock_{keys::monotonicClock};

    core::QVInstallationOptions extensionsInstalled_;
    core::QVInstallationOptions installationOptions_;
    core::QVInstallationOptions optionsOfNotInstalledBrowsers_;
    std::optional<core::QVBrowser> defaultBrowser_;
    bool installGlobally_ = true;
    bool showDialog_ = false;
    QString dialogMessage_;
    bool removingExtensions_ = false;
};

} // namespace app
