#pragma once

#include "app/services/concurrency/MonotonicClock.h"
#include "app/testsupport/ServiceFakes.h"

#include <memory>

namespace app::testing {

/// The fakes a test puts in place of the application's services; each one left empty keeps the real
/// registration.
struct FakeServices {
    std::shared_ptr<FakeDefaultBrowserDetector> defaultBrowserDetector;
    std::shared_ptr<FakeBrowserInstallationDetector> browserInstallationDetector;
    std::shared_ptr<FakeWorkspace> workspace;
    std::shared_ptr<FakeApplication> application;
    std::shared_ptr<FakeFirefoxInstallationHandler> firefoxInstallationHandler;
    std::shared_ptr<FakeJobManager> jobManager;
    std::shared_ptr<FakeConnectionManager> connectionManager;
    std::shared_ptr<RecordingTracker> tracker;
    std::shared_ptr<FixedVersionProvider> versionProvider;
    std::shared_ptr<MonotonicClock> clock;

    /// A fresh fake of every service but the clock, which each test picks for itself.
    static FakeServices all();
};

/// Empties the shared container, registers the application's services, then each fake that is set in
/// place of the real one.
void registerServices(const FakeServices& fakes);

} // namespace app::testing
