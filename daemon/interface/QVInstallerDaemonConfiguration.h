#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qvdaemon {

/// The keys of the handshake record: the one member "currentVersion".
enum class DaemonConfigurationCodingKeys { currentVersion };

std::optional<DaemonConfigurationCodingKeys> daemonConfigurationCodingKey(std::string_view stringValue);
/// Integer keys are never valid.
std::optional<DaemonConfigurationCodingKeys> daemonConfigurationCodingKey(int intValue);
std::string_view stringValue(DaemonConfigurationCodingKeys key);

/// What the daemon answers to the handshake: its bundle's version, so the application can tell whether
/// the installed daemon is the one it ships.
struct QVInstallerDaemonConfiguration {
    std::string currentVersion;

    nlohmann::ordered_json toJson() const;
    /// Throws platform::DecodingError when "currentVersion" is missing or not a string.
    static QVInstallerDaemonConfiguration fromJson(const nlohmann::ordered_json& json);

    /// The UTF-8 bytes the platform's JSON encoder writes with default settings.
    std::string encoded() const;
    /// Throws platform::DecodingError for bytes that are not a JSON object holding the record.
    static QVInstallerDaemonConfiguration decoded(std::string_view bytes);

    friend bool operator==(const QVInstallerDaemonConfiguration&, const QVInstallerDaemonConfiguration&) = default;
};

} // namespace qvdaemon
