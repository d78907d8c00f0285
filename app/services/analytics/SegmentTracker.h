#pragma once

#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"
#include "platform/di/Injected.h"

#include <memory>

namespace app {

/// Hands events to the usage-analytics client of the "segmentAnalytics" registration, resolved on
/// the first event and kept.
class SegmentTracker final : public SegmentTrackerProtocol {
public:
    SegmentTracker();

    /// The client; absent when the registration yields none.
    const std::shared_ptr<SegmentAnalyticsProtocol>& analytics() const { return analytics_.get(); }

    void trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) override;

private:
    platform::di::LazyInjected<SegmentAnalyticsProtocol> analytics_;
};

} // namespace app
