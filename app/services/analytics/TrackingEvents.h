/*
 * Defines one type per usage event, each meeting the TrackingEvent concept: a compile-time name, a
 * nested Properties alias and an optional properties record. `SegmentTrackerProtocol::track` sends
 * the name and, when the record is present, its `toJson` output. Events without data share
 * NoProperties, which encodes as an empty object, whereas leaving `properties` empty sends no
 * properties at all.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace app::TrackingEvents {

// Each record encodes its fields under their own names, in field order; decoding needs every key
// and throws platform::DecodingError otherwise.

struct InstallerStartedEvent {
    // Sent when the installer starts. It names the default browser and says which of three
    // browsers are available; each flag defaults to false.
    struct EventProperties {
        std::string defaultBrowser;
        bool chromeAvailable = false;
        bool edgeAvailable = false;
        bool firefoxAvailable = false;

        nlohmann::ordered_json toJson() const;
        static EventProperties fromJson(const nlohmann::ordered_json& json);
        friend bool operator==(const EventProperties&, const EventProperties&) = default;
    };
    using Properties = EventProperties;
    static constexpr std::string_view name = "Installer Started";
    std::optional<EventProperties> properties;
};

// Holds which browsers the user selected and whether the install is global.
struct InstallationStartedEvent {
    struct EventProperties {
        bool chromeSelected = false;
        bool edgeSelected = false;
        bool firefoxSelected = false;
        bool globalInstall = false;

        nlohmann::ordered_json toJson() const;
        static EventProperties fromJson(const nlohmann::ordered_json& json);
        friend bool operator==(const EventProperties&, const EventProperties&) = default;
    };
    using Properties = EventProperties;
    // The name sent, "Install Button Clicked", differs from the type name; the analytics service
    // sees only the string.
    static constexpr std::string_view name = "Install Button Clicked";
    std::optional<EventProperties> properties;
};

/// The record of an event that carries no properties.
struct NoProperties {
    nlohmann::ordered_json toJson() const;
    static NoProperties fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NoProperties&, const NoProperties&) = default;
};

// Properties may be present or absent. Present sends {}, while absent sends the event with no
// properties.
struct InstallationCompletedEvent {
    using EventProperties = NoProperties;
    using Properties = EventProperties;
    static constexpr std::string_view name = "Installation Completed";
    std::optional<EventProperties> properties;
};

struct InstallationFailedEvent {
    struct EventProperties {
        std::string reason;

        nlohmann::ordered_json toJson() const;
        static EventProperties fromJson(const nlohmann::ordered_json& json);
        friend bool operator==(const EventProperties&, const EventProperties&) = default;
    };
    using Properties = EventProperties;
    static constexpr std::string_view name = "Installation Failed";
    std::optional<EventProperties> properties;
};

struct InstallerClosedEvent {
    struct EventProperties {
        // Records where the user closed the installer. It is encoded through `rawValue` as a
        // string, never as the enumerator's number.
        enum class Source { closeButton, exitButton };

        // The default matches the fallback that `rawValue` gives for an out-of-range value.
        Source source = Source::closeButton;

        nlohmann::ordered_json toJson() const;
        static EventProperties fromJson(const nlohmann::ordered_json& json);
        friend bool operator==(const EventProperties&, const EventProperties&) = default;
    };
    using Properties = EventProperties;
    static constexpr std::string_view name = "Installer Closed";
    std::optional<EventProperties> properties;
};

using Source = InstallerClosedEvent::EventProperties::Source;
/// "closeButton" or "exitButton".
std::string_view rawValue(Source source);
/// The source with exactly this raw value.
std::optional<Source> sourceFromRawValue(std::string_view rawValue);

struct OpenInDefaultBrowserEvent {
    struct EventProperties {
        // Taken as the caller supplies it; neither encoding nor decoding checks it against any
        // list.
        std::string browser;

        nlohmann::ordered_json toJson() const;
        static EventProperties fromJson(const nlohmann::ordered_json& json);
        friend bool operator==(const EventProperties&, const EventProperties&) = default;
    };
    using Properties = EventProperties;
    static constexpr std::string_view name = "Open In Default Browser Button Clicked";
    std::optional<EventProperties> properties;
};

// Like InstallationCompletedEvent, this event and the Firefox one below carry no data, only their
// name.
struct InstallSafariExtensionEvent {
    using EventProperties = NoProperties;
    using Properties = EventProperties;
    static constexpr std::string_view name = "Install Safari Extension Button Clicked";
    std::optional<EventProperties> properties;
};

struct InstallFirefoxExtensionEvent {
    using EventProperties = NoProperties;
    using Properties = EventProperties;
    static constexpr std::string_view name = "Install Firefox Extension Button Clicked";
    std::optional<EventProperties> properties;
};

} // namespace app::TrackingEvents
