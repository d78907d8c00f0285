/*
 * Fills the shared container for the application. It first runs the core's registrations, then
 * registers a factory for each application service, the version provider and the analytics
 * services. After those come the clock, the connection manager and a daemon proxy factory that
 * yields a null pointer. Last, it sets the main-thread runner and registers the four page models.
 * Every factory except the proxy's builds a new object of its concrete class through make_shared;
 * the Scope and final flag passed with some of them decide how the container reuses those objects.
 */
#include "app/services/AppRegistrations.h"

#include "app/services/AppServiceKeys.h"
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
#include "core/CoreServiceKeys.h"
#include "core/QVBrowserExtensionManager.h"
#include "daemon/interface/VersionRegistration.h"
#include "platform/di/Container.h"

namespace app {

void registerAppServices()
{
    using platform::di::Container;
    using platform::di::Scope;
    // The core registers its services first; the next registration then gives a factory under the
    // core's own browser-extension manager key.
    core::registerCoreServices();

    auto& container = Container::shared();
    container.registerFactory(
        core::keys::browserExtensionManager, [] { return std::make_shared<core::QVBrowserExtensionManager>(); });
    container.registerFactory(
        keys::browserInstallationDetector, [] { return std::make_shared<BrowserInstallationDetector>(); });
    container.registerFactory(keys::defaultBrowserDetector, [] { return std::make_shared<DefaultBrowserDetector>(); });
    container.registerFactory(
        keys::firefoxInstallationHandler, [] { return std::make_shared<FirefoxInstallationHandler>(); });
    container.registerFactory(keys::jobManager, [] { return std::make_shared<JobManager>(); });
    container.registerFactory(keys::security, [] { return std::make_shared<Security>(); });
    container.registerFactory(keys::serviceManagement, [] { return std::make_shared<ServiceManagement>(); });
    container.registerFactory(keys::workspace, [] { return std::make_shared<SharedWorkspace>(); });
    // Unlike the other services, the application object is registered with Scope::unique.
    container.registerFactory(
        keys::application, [] { return std::make_shared<SharedApplication>(); }, Scope::unique, true);
    qvdaemon::registerVersionProvider();
    registerAnalyticsServices();

    container.registerFactory(keys::monotonicClock, [] { return std::make_shared<SteadyClock>(); });
    container.registerFactory(keys::connectionManager, [] { return std::make_shared<ConnectionManager>(); });
    // The manager's proxy starts absent: it opens its connection on first use.
    container.registerFactory(
        keys::qvInstallerDaemonInterface, [] { return std::shared_ptr<platform::xpc::RemoteObjectProxy>(); });

    // The page models live on the main thread, one of each for as long as the main window holds them.
    container.setMainThreadRunner(runOnMainThread);
    // These are registered after the runner is set, each with Scope::shared and the final flag set
    // to true.
    container.registerFactory(
        keys::installationConfigurationModel, [] { return std::make_shared<InstallationConfigurationModel>(); }, Scope::shared, true);
    container.registerFactory(
        keys::installingPageModel, [] { return std::make_shared<InstallingPageModel>(); }, Scope::shared, true);
    container.registerFactory(
        keys::authorizationErrorModel, [] { return std::make_shared<AuthorizationErrorModel>(); }, Scope::shared, true);
    container.registerFactory(keys::allSetModel, [] { return std::make_shared<AllSetModel>(); }, Scope::shared, true);
}

} // namespace app
