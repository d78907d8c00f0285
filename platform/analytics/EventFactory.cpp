/*
 * Builds track events as one-line JSON. The constructor fills a fixed context once: library,
 * application, operating system and locale. `make` wraps that context around each event's name,
 * optional properties, anonymous id, fresh message id and caller-given timestamp. `make` only
 * reads members.
 */
#include "platform/analytics/EventFactory.h"

#include "platform/analytics/Timestamp.h"
#include "platform/analytics/Uuid.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace platform::analytics {
namespace {

// When uname fails, the entry still names the system but carries no version.
nlohmann::ordered_json operatingSystem()
{
    utsname names{};
    if (uname(&names) != 0) {
        return {{"name", "Linux"}};
    }
    return {{"name", names.sysname}, {"version", names.release}};
}

} // namespace

EventFactory::EventFactory(const Configuration& configuration, std::string anonymousId)
    : anonymousId_(std::move(anonymousId))
{
    context_["library"] = {{"name", libraryName}, {"version", libraryVersion}};
    context_["app"] = {{"name", configuration.applicationName},
                       {"version", configuration.applicationVersion},
                       {"namespace", configuration.applicationIdentifier}};
    context_["os"] = operatingSystem();
    // The environment is read once, here, so a later change to LANG never reaches events.
    context_["locale"] = localeIdentifier();
}

std::string EventFactory::make(const std::string& name, const std::optional<nlohmann::ordered_json>& properties,
                               std::chrono::system_clock::time_point time) const
{
    nlohmann::ordered_json event;
    event["type"] = "track";
    event["event"] = name;
    if (properties) {
        event["properties"] = *properties;
    }
    event["anonymousId"] = anonymousId_;
    event["messageId"] = makeUuid();
    event["timestamp"] = iso8601(time);
    event["context"] = context_;
    // Invalid UTF-8 in a property must not throw out of `track`; it is replaced instead.
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string EventFactory::localeIdentifier()
{
    std::string value;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* text = std::getenv(variable);
        if (text && *text) {
            value = text;
            break;
        }
    }
    // Drops the codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE" here and "de-DE" below. A
    // value with neither is kept whole.
    value = value.substr(0, value.find_first_of(".@"));
    // Empty covers both no variable being set and a value that begins with '.' or '@'.
    if (value.empty() || value == "C" || value == "POSIX") {
        return "en-US";
    }
    for (char& character : value) {
        if (character == '_') {
            character = '-';
        }
    }
    return value;
}

} // namespace platform::analytics
