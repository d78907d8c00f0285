/*
 * Maps the handshake record to and from JSON under the single key "currentVersion". It also
 * converts between that JSON and bytes through the platform's JSON encoder and decoder.
 */
#include "daemon/interface/QVInstallerDaemonConfiguration.h"

#include "platform/foundation/JsonDecoding.h"
#include "platform/foundation/JsonEncoder.h"

namespace qvdaemon {

namespace {
constexpr std::string_view currentVersionKey = "currentVersion";
}

std::optional<DaemonConfigurationCodingKeys> daemonConfigurationCodingKey(std::string_view stringValue)
{
    if (stringValue == currentVersionKey)
        return DaemonConfigurationCodingKeys::currentVersion;
    return std::nullopt;
}

// Integer keys never match, so the record can be keyed only by name.
std::optional<DaemonConfigurationCodingKeys> daemonConfigurationCodingKey(int)
{
    return std::nullopt;
}

// With only one key, every key maps to "currentVersion".
std::string_view stringValue(DaemonConfigurationCodingKeys)
{
    return currentVersionKey;
}

nlohmann::ordered_json QVInstallerDaemonConfiguration::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // The object holds one member, so the encoded bytes are exactly {"currentVersion":"…"}.
    json[std::string(stringValue(DaemonConfigurationCodingKeys::currentVersion))] = currentVersion;
    return json;
}

QVInstallerDaemonConfiguration QVInstallerDaemonConfiguration::fromJson(const nlohmann::ordered_json& json)
{
    // Unknown members are ignored. A missing key gives keyNotFound, null gives valueNotFound, and
    // a non-string gives typeMismatch.
    return {platform::decodeString(json, std::string(stringValue(DaemonConfigurationCodingKeys::currentVersion)))};
}

std::string QVInstallerDaemonConfiguration::encoded() const
{
    return platform::encodeJson(toJson());
}

QVInstallerDaemonConfiguration QVInstallerDaemonConfiguration::decoded(std::string_view bytes)
{
    // An array gives typeMismatch; text that is not JSON, including an empty string, gives
    // dataCorrupted.
    return fromJson(platform::decodeJsonObject(bytes));
}

} // namespace qvdaemon
