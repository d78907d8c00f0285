/*
 * Declares the typed keys by which the application's services are registered in and looked up from
 * the shared container. Each key pairs a name with the type it stands for. The types are only
 * forward-declared here, so any file can name a key without including the service's header.
 */
#pragma once

#include "platform/di/ServiceKey.h"

namespace platform::xpc {
// Declared only: a key needs just the type's name, not its definition.
class RemoteObjectProxy;
}

namespace app {

// Forward declarations of each type that a key below stands for.
class AllSetModel;
class ApplicationProtocol;
class AuthorizationErrorModel;
class BrowserInstallationDetectorProtocol;
class ConnectionManagerProtocol;
class DefaultBrowserDetectorProtocol;
class FirefoxInstallationHandlerProtocol;
class InstallationConfigurationModel;
class InstallingPageModel;
class JobManagerProtocol;
class MonotonicClock;
class SecurityProtocol;
class SegmentAnalyticsProtocol;
class SegmentTrackerProtocol;
class ServiceManagementProtocol;
class WorkspaceProtocol;

/// The keys of the application's services in the shared container (the core's and the version
/// provider's are beside their own layers).
namespace keys {
using platform::di::ServiceKey;

// The one key that AppRegistrations registers with Scope::unique.
inline constexpr ServiceKey<ApplicationProtocol> application{"application"};
inline constexpr ServiceKey<BrowserInstallationDetectorProtocol> browserInstallationDetector{"browserInstallationDetector"};
inline constexpr ServiceKey<ConnectionManagerProtocol> connectionManager{"connectionManager"};
inline constexpr ServiceKey<DefaultBrowserDetectorProtocol> defaultBrowserDetector{"defaultBrowserDetector"};
inline constexpr ServiceKey<FirefoxInstallationHandlerProtocol> firefoxInstallationHandler{"firefoxInstallationHandler"};
inline constexpr ServiceKey<JobManagerProtocol> jobManager{"jobManager"};
// Registered with a SteadyClock factory.
inline constexpr ServiceKey<MonotonicClock> monotonicClock{"monotonicClock"};
inline constexpr ServiceKey<SecurityProtocol> security{"security"};
inline constexpr ServiceKey<SegmentAnalyticsProtocol> segmentAnalytics{"segmentAnalytics"};
inline constexpr ServiceKey<SegmentTrackerProtocol> segmentTracker{"segmentTracker"};
inline constexpr ServiceKey<ServiceManagementProtocol> serviceManagement{"serviceManagement"};
inline constexpr ServiceKey<WorkspaceProtocol> workspace{"workspace"};
/// The proxy to the daemon's interface, which the connection manager holds.
inline constexpr ServiceKey<platform::xpc::RemoteObjectProxy> qvInstallerDaemonInterface{"qvInstallerDaemonInterface"};

// The page models, made on the main thread.
inline constexpr ServiceKey<AllSetModel> allSetModel{"allSetModel"};
inline constexpr ServiceKey<AuthorizationErrorModel> authorizationErrorModel{"authorizationErrorModel"};
inline constexpr ServiceKey<InstallationConfigurationModel> installationConfigurationModel{"installationConfigurationModel"};
inline constexpr ServiceKey<InstallingPageModel> installingPageModel{"installingPageModel"};
} // namespace keys

} // namespace app
