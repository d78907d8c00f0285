#pragma once

#include "app/services/AppServiceKeys.h"
#include "app/services/SecurityProtocol.h"
#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "platform/di/Injected.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace app {

/// The application's life around its window: makes the usage-analytics client at launch, lets the
/// application end when its window closes, and at termination gives up authorization (so that a
/// password prompt still open closes and nothing is installed for all users once the window is gone)
/// and flushes the queued usage events.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    /// How long termination waits for the flush before the process ends without it.
    static constexpr std::chrono::milliseconds defaultFlushWait{3'000};

    explicit AppDelegate(std::chrono::milliseconds flushWait = defaultFlushWait, QObject* parent = nullptr);

    /// The client of the "segmentAnalytics" registration, resolved on first use; may be none.
    const std::shared_ptr<SegmentAnalyticsProtocol>& analytics() const { return analytics_.get(); }

    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    /// Makes the analytics client now, so that it reads its settings before any event.
    void applicationDidFinishLaunching();
    /// Cancels authorization, then flushes the queued events and waits on this thread until that has
    /// ended or the wait bound has passed, then returns.
    void applicationWillTerminate();

private:
    platform::di::LazyInjected<SegmentAnalyticsProtocol> analytics_{keys::segmentAnalytics};
    platform::di::LazyInjected<SecurityProtocol> security_{keys::security};
    std::chrono::milliseconds flushWait_;
};

} // namespace app
