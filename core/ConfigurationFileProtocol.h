#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <string>

namespace core {

/// A descriptor record: readable from and writable to JSON, with its file name and the contents to
/// install.
template <class T>
concept ConfigurationFileProtocol = requires(const T& record, const nlohmann::ordered_json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
    { record.toJson() } -> std::same_as<nlohmann::ordered_json>;
    { T::defaultConfiguration() } -> std::same_as<T>;
    { T::fileName() } -> std::convertible_to<const std::string&>;
};

} // namespace core
