#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace app {

/// What the application needs of the usage-analytics client.
class SegmentAnalyticsProtocol {
public:
    virtual ~SegmentAnalyticsProtocol() = default;
    /// Records one event; absent properties mean an event without any. Never fails.
    virtual void track(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) = 0;
    /// Uploads every queued event now and calls `completion` once that has ended, from a thread
    /// other than the caller's, within a bounded time.
    virtual void flush(std::function<void()> completion) = 0;
};

} // namespace app
