#include "app/services/analytics/SegmentTracker.h"

#include "app/services/AppLogger.h"

namespace app {

SegmentTracker::SegmentTracker() : analytics_("segmentAnalytics") {}

void SegmentTracker::trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties)
{
    if (const auto& client = analytics()) {
        client->track(name, properties);
    }
    logger().debug("Tracking event logged [%{public}s].", {name});
}

} // namespace app
