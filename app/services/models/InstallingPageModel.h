#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/JobDomain.h"
#include "app/services/JobManagerProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "app/services/concurrency/Cancellation.h"
#include "app/services/concurrency/MonotonicClock.h"
#include "app/services/connection/ConnectionManagerProtocol.h"
#include "app/services/models/PageModel.h"
#include "core/CoreServiceKeys.h"

#include "core/QVBrowserExtensionManaging.h"
#include "core/QVInstallationOptions.h"
#include "daemon/interface/VersionProviderProtocol.h"
#include "daemon/interface/VersionServiceKey.h"
#include "platform/di/Injected.h"

#include <QVariant>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace app {

/// The installing page's model: runs one installation of the options in the shared environment,
/// for the current user in process or for all users through the daemon, animates the progress
/// bar towards the share of options reported, and records how the run ended.
class InstallingPageModel final : public PageModel {
    Q_OBJECT
    Q_PROPERTY(double progressValue READ progressValue NOTIFY progressValueChanged)
    /// Null while a run goes on, then whether it succeeded.
    Q_PROPERTY(QVariant installationSuccess READ installationSuccessValue NOTIFY installationSuccessChanged)

public:
    static constexpr double progressStep = 0.01;
    static constexpr std::chrono::milliseconds progressPeriod{30};

    explicit InstallingPageModel(QObject* parent = nullptr);

    /// Starts a run; the page calls it each time it is shown.
    Q_INVOKABLE void startInstallation();

    double progressValue() const { return progressValue_; }
    std::optional<bool> installationSuccess() const { return installationSuccess_; }
    QVariant installationSuccessValue() const { return installationSuccess_ ? QVariant(*installationSuccess_) : QVariant(); }

    QCoro::Task<> install(JobDomain domain, core::QVInstallationOptions options, std::shared_ptr<Cancellation> task);
    QCoro::Task<> installInSystemDomain(core::QVInstallationOptions options, std::shared_ptr<Cancellation> task);
    QCoro::Task<> installInUserDomain(core::QVInstallationOptions options);

    /// Counts a success and raises the target, or ends the run on a failure.
    void handleProgressMessage(const InstallationProgressMessage& message);
    /// Moves the shown value towards the target, 0.01 per period, until full; ends the run
    /// successfully once every option was counted. Stops when `animation` is cancelled.
    QCoro::Task<> animateProgress(std::shared_ptr<Cancellation> animation);
    /// Records the outcome and ends the run's task; `error` is why a run failed, when known.
    void finish(bool success, std::exception_ptr error);

signals:
    void progressValueChanged();
    void installationSuccessChanged();

private:
    void setProgressValue(double value);
    void setInstallationSuccess(std::optional<bool> success);
    void startAnimation();
    int selectedOptionCount() const;

    platform::di::LazyInjected<core::QVBrowserExtensionManaging> browserExtensionInstaller_{core::keys::browserExtensionManager};
    platform::di::LazyInjected<ConnectionManagerProtocol> connectionManager_{keys::connectionManager};
    platform::di::LazyInjected<JobManagerProtocol> jobManager_{keys::jobManager};
    platform::di::Injected<SegmentTrackerProtocol> segmentTracker_{keys::segmentTracker};
    platform::di::Injected<qvdaemon::VersionProviderProtocol> versionProvider_{qvdaemon::keys::versionProvider};
    platform::di::Injected<MonotonicClock> clock_{keys::monotonicClock};

    double progressValue_ = 0;
    std::optional<bool> installationSuccess_;
    double installationProgressValue_ = 0;
    double animatedProgressValue_ = 0;
    std::int64_t receivedUpdates_ = 0;
    std::shared_ptr<Cancellation> installationTask_;
    std::shared_ptr<Cancellation> animationTask_;
};

} // namespace app
