#include "app/services/AppRegistrations.h"

#include "app/services/BrowserInstallationDetector.h"
#include "app/services/DefaultBrowserDetector.h"
#include "app/services/FirefoxInstallationHandler.h"
#include "app/services/JobManager.h"
#include "app/services/Security.h"
#include "app/services/ServiceManagement.h"
#include "app/services/SharedApplication.h"
#include "app/services/SharedWorkspace.h"
#include "app/services/analytics/AnalyticsRegistrations.h"
#include "app/services/concurrency/MainThread.h"
#include "app/services/concurrency/SteadyClock.h"
#include "app/services/connection/ConnectionManager.h"
#include "app/services/models/AllSetModel.h"
#include "app/services/models/AuthorizationErrorModel.h"
#include "app/services/models/InstallationConfigurationModel.h"
#include "app/services/models/InstallingPageModel.h"

#include "core/CoreRegistrations.h"
#include "core/QVBrowserExtensionManager.h"
#include "daemon/interface/VersionRegistration.h"
#include "platform/di/Container.h"

namespace app {

void registerAppServices()
{
    using platform::di::Container;
    using platform::di::Scope;
    core::registerCoreServices();

    auto& container = Container::shared();
    container.registerFactory<core::QVBrowserExtensionManaging>(
        "browserExtensionManager", [] { return std::make_shared<core::QVBrowserExtensionManager>(); });
    container.registerFactory<BrowserInstallationDetectorProtocol>(
        "browserInstallationDetector", [] { return std::make_shared<BrowserInstallationDetector>(); });
    container.registerFactory<DefaultBrowserDetectorProtocol>(
        "defaultBrowserDetector", [] { return std::make_shared<DefaultBrowserDetector>(); });
    container.registerFactory<FirefoxInstallationHandlerProtocol>(
        "firefoxInstallationHandler", [] { return std::make_shared<FirefoxInstallationHandler>(); });
    container.registerFactory<JobManagerProtocol>("jobManager", [] { return std::make_shared<JobManager>(); });
    container.registerFactory<SecurityProtocol>("security", [] { return std::make_shared<Security>(); });
    container.registerFactory<ServiceManagementProtocol>(
        "serviceManagement", [] { return std::make_shared<ServiceManagement>(); });
    container.registerFactory<WorkspaceProtocol>("workspace", [] { return std::make_shared<SharedWorkspace>(); });
    container.registerFactory<ApplicationProtocol>(
        "application", [] { return std::make_shared<SharedApplication>(); }, Scope::unique, true);
    qvdaemon::registerVersionProvider();
    registerAnalyticsServices();

    container.registerFactory<MonotonicClock>("monotonicClock", [] { return std::make_shared<SteadyClock>(); });
    container.registerFactory<ConnectionManagerProtocol>(
        "connectionManager", [] { return std::make_shared<ConnectionManager>(); });
    // The manager's proxy starts absent: it opens its connection on first use.
    container.registerFactory<platform::xpc::RemoteObjectProxy>(
        "qvInstallerDaemonInterface", [] { return std::shared_ptr<platform::xpc::RemoteObjectProxy>(); });

    // The page models live on the main thread, one of each for as long as the main window holds them.
    container.setMainThreadRunner(runOnMainThread);
    container.registerFactory<InstallationConfigurationModel>(
        "installationConfigurationModel", [] { return std::make_shared<InstallationConfigurationModel>(); }, Scope::shared, true);
    container.registerFactory<InstallingPageModel>(
        "installingPageModel", [] { return std::make_shared<InstallingPageModel>(); }, Scope::shared, true);
    container.registerFactory<AuthorizationErrorModel>(
        "authorizationErrorModel", [] { return std::make_shared<AuthorizationErrorModel>(); }, Scope::shared, true);
    container.registerFactory<AllSetModel>("allSetModel", [] { return std::make_shared<AllSetModel>(); }, Scope::shared, true);
}

} // namespace app
