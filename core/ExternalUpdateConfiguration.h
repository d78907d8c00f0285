#pragma once

#include "platform/foundation/JsonDecoding.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The keys of an external-extension descriptor: the one member "external_update_url".
enum class ExternalUpdateCodingKeys { external_update_url };

std::optional<ExternalUpdateCodingKeys> codingKey(std::string_view stringValue);
/// Integer keys are never valid.
std::optional<ExternalUpdateCodingKeys> codingKey(int intValue);
std::string_view stringValue(ExternalUpdateCodingKeys key);

/// An external-extension descriptor record. `Store` supplies the file name and the store's update URL.
template <class Store>
struct ExternalUpdateConfiguration {
    std::string external_update_url;

    static const std::string& fileName()
    {
        static const std::string name(Store::fileName);
        return name;
    }

    static ExternalUpdateConfiguration defaultConfiguration() { return {std::string(Store::updateUrl)}; }

    nlohmann::ordered_json toJson() const
    {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json[std::string(stringValue(ExternalUpdateCodingKeys::external_update_url))] = external_update_url;
        return json;
    }

    static ExternalUpdateConfiguration fromJson(const nlohmann::ordered_json& json)
    {
        return {platform::decodeString(json, std::string(stringValue(ExternalUpdateCodingKeys::external_update_url)))};
    }

    friend bool operator==(const ExternalUpdateConfiguration&, const ExternalUpdateConfiguration&) = default;
};

} // namespace core
