#pragma once

namespace app {

/// Registers "segmentAnalytics" (the one usage-analytics client) and "segmentTracker", both shared.
void registerAnalyticsServices();

} // namespace app
