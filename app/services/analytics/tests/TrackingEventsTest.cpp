#include "app/services/analytics/TrackingEvent.h"
#include "app/services/analytics/TrackingEvents.h"

#include "platform/foundation/JsonDecoding.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using namespace TrackingEvents;
using platform::DecodingError;

template <TrackingEvent Event>
std::string encoded(const Event& event)
{
    return event.properties ? event.properties->toJson().dump() : "absent";
}

template <TrackingEvent Event>
void expectRoundTrip(const Event& event)
{
    ASSERT_TRUE(event.properties);
    EXPECT_EQ(Event::Properties::fromJson(event.properties->toJson()), *event.properties) << Event::name;
}

TEST(TrackingEventsTest, NamesAndEncodedPropertiesInFieldOrder)
{
    struct Case {
        std::string_view name;
        std::string json;
        std::string_view expectedName;
        std::string expectedJson;
    };
    const Case cases[] = {
        {InstallerStartedEvent::name, encoded(InstallerStartedEvent{{{"Unidentified browser", true, false, true}}}),
         "Installer Started",
         R"({"defaultBrowser":"Unidentified browser","chromeAvailable":true,"edgeAvailable":false,"firefoxAvailable":true})"},
        {InstallationStartedEvent::name, encoded(InstallationStartedEvent{{{true, false, true, true}}}),
         "Install Button Clicked",
         R"({"chromeSelected":true,"edgeSelected":false,"firefoxSelected":true,"globalInstall":true})"},
        {InstallationCompletedEvent::name, encoded(InstallationCompletedEvent{}), "Installation Completed", "absent"},
        {InstallationFailedEvent::name, encoded(InstallationFailedEvent{{{"The operation couldn’t be completed."}}}),
         "Installation Failed", R"({"reason":"The operation couldn’t be completed."})"},
        {InstallerClosedEvent::name, encoded(InstallerClosedEvent{{{Source::exitButton}}}), "Installer Closed",
         R"({"source":"exitButton"})"},
        {OpenInDefaultBrowserEvent::name, encoded(OpenInDefaultBrowserEvent{{{""}}}),
         "Open In Default Browser Button Clicked", R"({"browser":""})"},
        {InstallSafariExtensionEvent::name, encoded(InstallSafariExtensionEvent{}),
         "Install Safari Extension Button Clicked", "absent"},
        {InstallFirefoxExtensionEvent::name, encoded(InstallFirefoxExtensionEvent{}),
         "Install Firefox Extension Button Clicked", "absent"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.name, entry.expectedName);
        EXPECT_EQ(entry.json, entry.expectedJson) << entry.name;
    }
    EXPECT_EQ(NoProperties{}.toJson().dump(), "{}");
}

TEST(TrackingEventsTest, PropertiesDecodeFromWhatTheyEncode)
{
    expectRoundTrip(InstallerStartedEvent{{{"org.mozilla.firefox", false, true, false}}});
    expectRoundTrip(InstallationStartedEvent{{{false, true, false, true}}});
    expectRoundTrip(InstallationFailedEvent{{{"reason"}}});
    expectRoundTrip(InstallerClosedEvent{{{Source::closeButton}}});
    expectRoundTrip(InstallerClosedEvent{{{Source::exitButton}}});
    expectRoundTrip(OpenInDefaultBrowserEvent{{{"com.apple.Safari"}}});
}

TEST(TrackingEventsTest, SourceDecodesOnlyFromItsExactRawValues)
{
    struct Case {
        nlohmann::ordered_json json;
        std::optional<Source> source;
        DecodingError::Kind failure;
    };
    using Kind = DecodingError::Kind;
    const Case cases[] = {
        {{{"source", "closeButton"}}, Source::closeButton, {}},
        {{{"source", "exitButton"}}, Source::exitButton, {}},
        {{{"source", "CloseButton"}}, std::nullopt, Kind::dataCorrupted},
        {{{"source", "exitButton "}}, std::nullopt, Kind::dataCorrupted},
        {{{"source", ""}}, std::nullopt, Kind::dataCorrupted},
        {{{"source", true}}, std::nullopt, Kind::typeMismatch},
        {nlohmann::ordered_json::object(), std::nullopt, Kind::keyNotFound},
        {nlohmann::ordered_json::array(), std::nullopt, Kind::typeMismatch},
    };
    for (const auto& [json, source, failure] : cases) {
        if (source) {
            EXPECT_EQ(InstallerClosedEvent::Properties::fromJson(json).source, *source) << json.dump();
            continue;
        }
        try {
            InstallerClosedEvent::Properties::fromJson(json);
            ADD_FAILURE() << "decoded " << json.dump();
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), failure) << json.dump();
        }
    }
}

TEST(TrackingEventsTest, EveryKeyIsRequiredWithItsType)
{
    const nlohmann::ordered_json missing{{"chromeSelected", true}, {"edgeSelected", false}, {"firefoxSelected", true}};
    EXPECT_THROW(InstallationStartedEvent::Properties::fromJson(missing), DecodingError);
    const nlohmann::ordered_json wrongType{
        {"defaultBrowser", "x"}, {"chromeAvailable", 1}, {"edgeAvailable", false}, {"firefoxAvailable", true}};
    EXPECT_THROW(InstallerStartedEvent::Properties::fromJson(wrongType), DecodingError);
    EXPECT_THROW(InstallationFailedEvent::Properties::fromJson(nlohmann::ordered_json::object()), DecodingError);
}

} // namespace
} // namespace app
