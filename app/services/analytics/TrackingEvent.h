#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string_view>

namespace app {

/// A usage event: a type-level name and an optional record of properties that can be encoded to
/// and decoded from JSON.
template <class Event>
concept TrackingEvent = requires(const Event& event, const nlohmann::ordered_json& json) {
    typename Event::Properties;
    { Event::Properties::fromJson(json) } -> std::same_as<typename Event::Properties>;
    { std::declval<const typename Event::Properties&>().toJson() } -> std::same_as<nlohmann::ordered_json>;
    { event.properties } -> std::convertible_to<const std::optional<typename Event::Properties>&>;
    { Event::name } -> std::convertible_to<std::string_view>;
};

} // namespace app
