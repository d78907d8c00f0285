#pragma once

#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "platform/analytics/Analytics.h"

namespace app {

/// The process's usage-analytics client, over the platform's Segment client.
class SegmentAnalytics final : public SegmentAnalyticsProtocol {
public:
    explicit SegmentAnalytics(platform::analytics::Configuration configuration);

    void track(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) override;
    void flush(std::function<void()> completion) override;

private:
    platform::analytics::Analytics client_;
};

} // namespace app
