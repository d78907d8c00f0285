#pragma once

#include "app/services/analytics/TrackingEvent.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace app {

/// Where models and views send their usage events.
class SegmentTrackerProtocol {
public:
    virtual ~SegmentTrackerProtocol() = default;

    /// Sends one event's name and its properties (none when absent); never fails for the caller.
    virtual void trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) = 0;

    template <TrackingEvent Event>
    void track(const Event& event)
    {
        std::optional<nlohmann::ordered_json> properties;
        if (event.properties) {
            properties = event.properties->toJson();
        }
        trackEvent(std::string(Event::name), properties);
    }
};

} // namespace app
