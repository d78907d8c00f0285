/*
 * Provides fakes for each service protocol the application's models use. Each fake answers from
 * public fields that a test sets before the call, and records what it was called with in public
 * fields that the test reads afterwards. A set exception_ptr is rethrown from inside the call, so
 * the caller sees the failure as the real service would report it. Hook functions such as onCheck,
 * onBless and onSetupFinished run inside the call, so a test can block, slow down or observe the
 * code under test at that exact point.
 */
#pragma once

#include "app/services/ApplicationProtocol.h"
#include "app/services/BrowserInstallationDetectorProtocol.h"
#include "app/services/DefaultBrowserDetectorProtocol.h"
#include "app/services/FirefoxInstallationHandlerProtocol.h"
#include "app/services/JobManagerProtocol.h"
#include "app/services/WorkspaceProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "app/services/connection/ConnectionManagerProtocol.h"
#include "app/services/models/ApplicationDelegate.h"

#include "daemon/interface/VersionProviderProtocol.h"

#include <QMetaEnum>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace app::testing {

// Counts every call and answers defaultBrowser as it stands; when that is left empty, no default
// browser is found.
class FakeDefaultBrowserDetector final : public DefaultBrowserDetectorProtocol {
public:
    std::optional<core::QVBrowser> detectDefaultBrowser() override
    {
        ++calls;
        return defaultBrowser;
    }
    std::optional<core::QVBrowser> defaultBrowser;
    int calls = 0;
};

class FakeBrowserInstallationDetector final : public BrowserInstallationDetectorProtocol {
public:
    bool isInstalled(const core::QVBrowser& browser) override
    {
        if (onCheck)
            onCheck();
        // A browser counts as installed unless its bundle identifier is listed, so an empty set
        // means every browser is present.
        return !missing.contains(browser.bundleIdentifier());
    }
    std::set<std::string> missing;
    /// Runs on every check: a test makes detection slow with it.
    std::function<void()> onCheck;
};

class FakeWorkspace final : public WorkspaceProtocol {
public:
    bool open(const platform::Url& url) override
    {
        // The URL is recorded even when accepts is false, so a test can see a refused open as
        // well.
        opened.push_back(url.string());
        return accepts;
    }
    QCoro::Task<platform::workspace::RunningApplication> open(std::vector<platform::Url>, std::filesystem::path,
                                                              platform::workspace::OpenConfiguration) override
    {
        // This overload contains no co_await or co_return, so it is a plain function and throws as
        // soon as it is called.
        throw std::logic_error("not used by the models");
    }
    // Never finds an application for any browser.
    std::optional<std::filesystem::path> urlForApplication(const core::QVBrowser&) override { return std::nullopt; }

    bool accepts = true;
    std::vector<std::string> opened;
};

class FakeApplication final : public ApplicationProtocol {
public:
    // Only records the sender and does not stop anything.
    void terminate(QObject* sender) override { terminatedBy.push_back(sender); }
    std::vector<QObject*> terminatedBy;
};

class FakeFirefoxInstallationHandler final : public FirefoxInstallationHandlerProtocol {
public:
    QCoro::Task<> installExtension() override
    {
        // Counted before the failure check, so a failing install still counts; the failure is
        // thrown inside the task and so reaches whoever awaits it.
        ++calls;
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    std::exception_ptr failure;
    int calls = 0;
};

/// Blesses nothing; records the labels and the thread it was called on, and throws when told.
class FakeJobManager final : public JobManagerProtocol {
public:
    void blessJob(const std::string& label) override
    {
        // The label, the thread and the hook all come before the failure, so a bless that throws
        // is still recorded. calledOn keeps only the thread of the latest call.
        labels.push_back(label);
        calledOn = std::this_thread::get_id();
        if (onBless)
            onBless();
        if (failure)
            std::rethrow_exception(failure);
    }
    std::vector<std::string> labels;
    std::thread::id calledOn;
    std::exception_ptr failure;
    std::function<void()> onBless;
};

class RecordingTracker final : public SegmentTrackerProtocol {
public:
    struct Event {
        std::string name;
        std::optional<nlohmann::ordered_json> properties;
    };
    void trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) override
    {
        events.push_back({name, properties});
    }
    // The names of the events in the order they were tracked.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& event : events)
            result.push_back(event.name);
        return result;
    }
    std::vector<Event> events;
};

class FixedVersionProvider final : public qvdaemon::VersionProviderProtocol {
public:
    // Fixed answers, whatever the bundle says.
    std::string currentVersion() const override { return "1.0.0"; }
    std::string copyright() const override { return "(c)"; }
};

/// A connection manager that answers as told: the handshake's outcome, what each install request
/// brings onto the stream, and every call it got, in order.
class FakeConnectionManager final : public ConnectionManagerProtocol {
public:
    // The same stream that install feeds, so readers see the replies queued in repliesOnInstall.
    const AsyncStream<InstallationProgressMessage>& incomingMessages() const override { return stream; }
    QCoro::Task<qvdaemon::QVInstallerDaemonConfiguration> connect() override
    {
        // Recorded before the failure check, so a failed handshake still shows up as "connect" in
        // calls.
        calls.push_back("connect");
        if (handshakeFailure)
            std::rethrow_exception(handshakeFailure);
        // The configuration carries daemonVersion, which a test changes to make the versions
        // disagree.
        co_return qvdaemon::QVInstallerDaemonConfiguration{daemonVersion};
    }
    QCoro::Task<> install(core::QVInstallationOptions options) override
    {
        calls.push_back("install " + options.description());
        if (installFailure)
            std::rethrow_exception(installFailure);
        // The replies are not cleared once sent, so every install yields the whole list again.
        for (const auto& message : repliesOnInstall)
            stream.yield(message);
        co_return;
    }
    QCoro::Task<> remove(core::QVInstallationOptions options) override
    {
        calls.push_back("remove " + options.description());
        // Removal fails on the same installFailure as install.
        if (installFailure)
            std::rethrow_exception(installFailure);
        co_return;
    }
    QCoro::Task<> dropConnection() override
    {
        calls.push_back("drop");
        co_return;
    }

    AsyncStream<InstallationProgressMessage> stream;
    std::string daemonVersion = "1.0.0";
    std::exception_ptr handshakeFailure;
    std::exception_ptr installFailure;
    std::vector<InstallationProgressMessage> repliesOnInstall;
    std::vector<std::string> calls;
};

/// A delegate that keeps the environment and records every write, in order.
class RecordingDelegate final : public QObject, public ApplicationDelegate {
public:
    AppEnvironment environment() const override { return environment_; }
    void setInstallationDomain(JobDomain domain) override
    {
        environment_.installationDomain = domain;
        // Each setter stores the new value and then records it as text, so writes keeps the order
        // of the calls.
        writes.push_back(std::string("domain ") + rawValue(domain));
    }
    void setInstallationOptions(core::QVInstallationOptions options) override
    {
        environment_.installationOptions = options;
        writes.push_back("options " + options.description());
    }
    void setInstallationState(InstallationState state) override
    {
        environment_.installationState = state;
        // The state is written under its enumerator name, looked up through Qt's meta-object.
        writes.push_back(std::string("state ") + QMetaEnum::fromType<InstallationState>().valueToKey(static_cast<int>(state)));
    }
    bool setupFinished() const override { return setupFinished_; }
    void setSetupFinished(bool finished) override
    {
        setupFinished_ = finished;
        // The hook runs after the new value is stored and recorded, so it sees setupFinished()
        // already changed.
        writes.push_back(finished ? "setupFinished" : "setupNotFinished");
        if (onSetupFinished)
            onSetupFinished();
    }
    QObject* delegateObject() override { return this; }

    AppEnvironment environment_;
    bool setupFinished_ = false;
    std::vector<std::string> writes;
    std::function<void()> onSetupFinished;
};

} // namespace app::testing
