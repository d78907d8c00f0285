/*
 * Builds a full set of fake services and registers them in the shared dependency container for a
 * test. all() fills every fake except the clock. registerServices first empties the container,
 * then registers the application's real services, then registers each fake that is set under the
 * same key. A field left null keeps the real service. The order matters: resetting first drops an
 * earlier test's fakes, and registering fakes last puts them in place of the real ones.
 */
#include "app/testsupport/FakeServices.h"

#include "app/services/AppRegistrations.h"
#include "app/services/AppServiceKeys.h"

#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Container.h"

namespace app::testing {

namespace {

// Skips a null fake, so the real registration made just before stays in effect for that key.
template <class T, class Fake>
void registerIfSet(const platform::di::ServiceKey<T>& key, const std::shared_ptr<Fake>& fake)
{
    if (fake)
        platform::di::Container::shared().registerInstance(key, fake);
}

} // namespace

FakeServices FakeServices::all()
{
    return {
        .defaultBrowserDetector = std::make_shared<FakeDefaultBrowserDetector>(),
        .browserInstallationDetector = std::make_shared<FakeBrowserInstallationDetector>(),
        .workspace = std::make_shared<FakeWorkspace>(),
        .application = std::make_shared<FakeApplication>(),
        .firefoxInstallationHandler = std::make_shared<FakeFirefoxInstallationHandler>(),
        .jobManager = std::make_shared<FakeJobManager>(),
        .connectionManager = std::make_shared<FakeConnectionManager>(),
        .tracker = std::make_shared<RecordingTracker>(),
        .versionProvider = std::make_shared<FixedVersionProvider>(),
    };
}

void registerServices(const FakeServices& fakes)
{
    // Emptied first so no registration from a previous test survives into this one.
    platform::di::Container::shared().reset();
    registerAppServices();
    registerIfSet(keys::defaultBrowserDetector, fakes.defaultBrowserDetector);
    registerIfSet(keys::browserInstallationDetector, fakes.browserInstallationDetector);
    registerIfSet(keys::workspace, fakes.workspace);
    registerIfSet(keys::application, fakes.application);
    registerIfSet(keys::firefoxInstallationHandler, fakes.firefoxInstallationHandler);
    registerIfSet(keys::jobManager, fakes.jobManager);
    registerIfSet(keys::connectionManager, fakes.connectionManager);
    registerIfSet(keys::segmentTracker, fakes.tracker);
    registerIfSet(qvdaemon::keys::versionProvider, fakes.versionProvider);
    // all() never sets the clock, so unless the test assigns one, the real clock stays registered.
    registerIfSet(keys::monotonicClock, fakes.clock);
}

} // namespace app::testing
