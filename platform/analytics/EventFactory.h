#pragma once

#include "platform/analytics/Configuration.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace platform::analytics {

/// Turns a tracked name and its properties into one serialised track event with a message id, a
/// timestamp, the anonymous id and the context of this library, the application, the system and
/// the locale.
class EventFactory {
public:
    static constexpr const char* libraryName = "qv-analytics";
    static constexpr const char* libraryVersion = "1.0.0";

    EventFactory(const Configuration& configuration, std::string anonymousId);

    /// One event as a line of compact JSON; safe to call from any thread.
    std::string make(const std::string& name, const std::optional<nlohmann::ordered_json>& properties,
                     std::chrono::system_clock::time_point time) const;

    const nlohmann::ordered_json& context() const { return context_; }

    /// The user's locale as a language tag ("en-US"), from LC_ALL, LC_MESSAGES or LANG.
    static std::string localeIdentifier();

private:
    std::string anonymousId_;
    nlohmann::ordered_json context_;
};

} // namespace platform::analytics
