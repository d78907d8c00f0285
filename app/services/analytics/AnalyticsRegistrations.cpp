#include "app/services/analytics/AnalyticsRegistrations.h"

#include "app/services/analytics/MakeSegmentAnalytics.h"
#include "app/services/analytics/SegmentTracker.h"
#include "platform/di/Container.h"

namespace app {

void registerAnalyticsServices()
{
    using platform::di::Container;
    using platform::di::Scope;
    auto& container = Container::shared();
    container.registerFactory<SegmentAnalyticsProtocol>(
        "segmentAnalytics", [] { return makeSegmentAnalytics(); }, Scope::shared);
    container.registerFactory<SegmentTrackerProtocol>(
        "segmentTracker", [] { return std::make_shared<SegmentTracker>(); }, Scope::shared);
}

} // namespace app
