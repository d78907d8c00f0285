/*
 * Encodes the tracking events' property records as ordered JSON objects, so keys come out in field
 * order. Decoding first checks for an object, then reads each key with `decodeBool` or the
 * platform's `decodeString`. Closed-event sources map between the enum and fixed strings, and the
 * decoder uses that mapping to reject unknown values.
 */
#include "app/services/analytics/TrackingEvents.h"

#include "platform/foundation/JsonDecoding.h"

namespace app::TrackingEvents {
namespace {

using platform::DecodingError;

// Rejects arrays, scalars and null as a type mismatch with an empty key path, before any key
// lookup. It returns the same reference so that field reads can follow.
const nlohmann::ordered_json& dictionary(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, "", "Expected to decode a dictionary.");
    }
    return json;
}

// Reports three distinct failures: keyNotFound when the key is absent, valueNotFound when its
// value is null, and typeMismatch when it is not a boolean. The numbers 0 and 1 count as a
// mismatch, not as false and true.
bool decodeBool(const nlohmann::ordered_json& object, const std::string& key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        throw DecodingError(DecodingError::Kind::keyNotFound, key, "No value associated with key '" + key + "'.");
    }
    if (found->is_null()) {
        throw DecodingError(DecodingError::Kind::valueNotFound, key, "Expected a Bool but found null.");
    }
    if (!found->is_boolean()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected to decode a Bool.");
    }
    return found->get<bool>();
}

} // namespace

nlohmann::ordered_json InstallerStartedEvent::EventProperties::toJson() const
{
    return {{"defaultBrowser", defaultBrowser},
            {"chromeAvailable", chromeAvailable},
            {"edgeAvailable", edgeAvailable},
            {"firefoxAvailable", firefoxAvailable}};
}

InstallerStartedEvent::EventProperties InstallerStartedEvent::EventProperties::fromJson(const nlohmann::ordered_json& json)
{
    const auto& object = dictionary(json);
    // Braced initialization fills members in declaration order and evaluates left to right, so the
    // first missing key in that order is the one reported. Extra keys in the object are ignored.
    return {platform::decodeString(object, "defaultBrowser"), decodeBool(object, "chromeAvailable"),
            decodeBool(object, "edgeAvailable"), decodeBool(object, "firefoxAvailable")};
}

nlohmann::ordered_json InstallationStartedEvent::EventProperties::toJson() const
{
    return {{"chromeSelected", chromeSelected},
            {"edgeSelected", edgeSelected},
            {"firefoxSelected", firefoxSelected},
            {"globalInstall", globalInstall}};
}

InstallationStartedEvent::EventProperties
InstallationStartedEvent::EventProperties::fromJson(const nlohmann::ordered_json& json)
{
    const auto& object = dictionary(json);
    return {decodeBool(object, "chromeSelected"), decodeBool(object, "edgeSelected"),
            decodeBool(object, "firefoxSelected"), decodeBool(object, "globalInstall")};
}

nlohmann::ordered_json NoProperties::toJson() const
{
    return nlohmann::ordered_json::object();
}

NoProperties NoProperties::fromJson(const nlohmann::ordered_json& json)
{
    // Only checks that the value is an object; any keys it holds are ignored. So {} and {"x":1}
    // both decode, while null or an array throws.
    dictionary(json);
    return {};
}

nlohmann::ordered_json InstallationFailedEvent::EventProperties::toJson() const
{
    return {{"reason", reason}};
}

InstallationFailedEvent::EventProperties InstallationFailedEvent::EventProperties::fromJson(const nlohmann::ordered_json& json)
{
    return {platform::decodeString(dictionary(json), "reason")};
}

std::string_view rawValue(Source source)
{
    switch (source) {
    case Source::closeButton:
        return "closeButton";
    case Source::exitButton:
        return "exitButton";
    }
    // Reached only for a value outside the two enumerators, such as one cast from an integer. It
    // falls back to the close button's string.
    return "closeButton";
}

// A linear search over both cases through `rawValue`, so a new case must be added to this list as
// well as to the switch. Matching is exact, so "ExitButton" yields nothing and `fromJson` throws
// dataCorrupted.
std::optional<Source> sourceFromRawValue(std::string_view value)
{
    for (const Source source : {Source::closeButton, Source::exitButton}) {
        if (rawValue(source) == value) {
            return source;
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json InstallerClosedEvent::EventProperties::toJson() const
{
    return {{"source", rawValue(source)}};
}

InstallerClosedEvent::EventProperties InstallerClosedEvent::EventProperties::fromJson(const nlohmann::ordered_json& json)
{
    const std::string raw = platform::decodeString(dictionary(json), "source");
    const auto source = sourceFromRawValue(raw);
    if (!source) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, "source",
                            "Cannot initialize Source from invalid String value " + raw);
    }
    return {*source};
}

nlohmann::ordered_json OpenInDefaultBrowserEvent::EventProperties::toJson() const
{
    return {{"browser", browser}};
}

OpenInDefaultBrowserEvent::EventProperties
OpenInDefaultBrowserEvent::EventProperties::fromJson(const nlohmann::ordered_json& json)
{
    return {platform::decodeString(dictionary(json), "browser")};
}

} // namespace app::TrackingEvents
