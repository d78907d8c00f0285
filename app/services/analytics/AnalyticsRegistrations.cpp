/*
 * Registers the analytics client and the tracker in the shared container, each as a factory in the
 * shared scope.
 */
#include "app/services/analytics/AnalyticsRegistrations.h"

#include "app/services/AppServiceKeys.h"
#include "app/services/analytics/MakeSegmentAnalytics.h"
#include "app/services/analytics/SegmentTracker.h"
#include "platform/di/Container.h"

namespace app {

void registerAnalyticsServices()
{
    using platform::di::Container;
    using platform::di::Scope;
    auto& container = Container::shared();
    container.registerFactory(keys::segmentAnalytics, [] { return makeSegmentAnalytics(); }, Scope::shared);
    // The tracker is not handed the client here. It resolves `segmentAnalytics` through its key on
    // its first event, so both registrations only need to exist before that event.
    container.registerFactory(keys::segmentTracker, [] { return std::make_shared<SegmentTracker>(); }, Scope::shared);
}

} // namespace app
