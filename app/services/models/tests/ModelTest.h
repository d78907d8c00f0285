#pragma once

#include "app/testsupport/ServiceFakes.h"
#include "app/testsupport/VirtualClock.h"

#include "platform/log/CapturingSink.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace app::testing {

/// The container as the application registers it, with fakes in place of what cannot run here or
/// what a test steers (detectors, workspace, job manager, connection manager, tracker, clock),
/// and the real extension manager writing under a temporary HOME and platform root.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes a browser's descriptor for the current user (domain 1) or for all users (domain 2).
    void installDescriptor(const core::QVBrowser& browser, unsigned long domain) const;
    bool descriptorExists(const core::QVBrowser& browser, unsigned long domain) const;
    /// Makes writing a browser's descriptor fail: a file stands where its folder belongs.
    void blockDescriptorFolder(const core::QVBrowser& browser, unsigned long domain) const;

    bool logged(platform::log::Level level, const std::string& text) const { return logs->contains(level, text); }

    platform::testing::TemporaryFolder folder;
    platform::log::CapturingSink::Installation logs = platform::log::CapturingSink::install();
    std::shared_ptr<FakeDefaultBrowserDetector> defaultBrowserDetector = std::make_shared<FakeDefaultBrowserDetector>();
    std::shared_ptr<FakeBrowserInstallationDetector> browserInstallationDetector = std::make_shared<FakeBrowserInstallationDetector>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
    std::shared_ptr<FakeFirefoxInstallationHandler> firefoxHandler = std::make_shared<FakeFirefoxInstallationHandler>();
    std::shared_ptr<FakeJobManager> jobManager = std::make_shared<FakeJobManager>();
    std::shared_ptr<FakeConnectionManager> connectionManager = std::make_shared<FakeConnectionManager>();
    std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    RecordingDelegate delegate;
};

} // namespace app::testing
