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
}

} // namespace app
