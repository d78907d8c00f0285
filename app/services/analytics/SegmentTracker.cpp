/*
 * Forwards usage events to the analytics client, which is resolved lazily.
 */
#include "app/services/analytics/SegmentTracker.h"

#include "app/services/AppLogger.h"
#include "app/services/AppServiceKeys.h"

namespace app {

SegmentTracker::SegmentTracker() : analytics_(keys::segmentAnalytics) {}

void SegmentTracker::trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties)
{
    // There is no client in builds without a write key; the event is then dropped but still logged
    // below.
    if (const auto& client = analytics()) {
        client->track(name, properties);
    }
    logger().debug("Tracking event logged [%{public}s].", {name});
}

} // namespace app
