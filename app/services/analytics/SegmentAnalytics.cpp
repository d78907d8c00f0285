/*
 * Owns one platform Segment client, built from the configuration in the constructor. Track and
 * flush go to it unchanged, so the write key and request hook fixed at construction govern every
 * event.
 */
#include "app/services/analytics/SegmentAnalytics.h"

namespace app {

SegmentAnalytics::SegmentAnalytics(platform::analytics::Configuration configuration) : client_(std::move(configuration))
{
}

void SegmentAnalytics::track(const std::string& name, const std::optional<nlohmann::ordered_json>& properties)
{
    client_.track(name, properties);
}

void SegmentAnalytics::flush(std::function<void()> completion)
{
    client_.flush(std::move(completion));
}

} // namespace app
