#include "platform/authorization/PolkitAuthority.h"

#include "platform/authorization/AuthorizationLog.h"
#include "platform/authorization/ProcessStartTime.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace platform::authorization {

namespace {

constexpr std::uint32_t allowUserInteractionFlag = 1;
// A person may take a while to type a password; the call waits for the agent's answer.
constexpr std::uint64_t noTimeout = UINT64_MAX;

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct ErrorHolder {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~ErrorHolder() { sd_bus_error_free(&error); }
};

struct Answer {
    bool isAuthorized = false;
    bool isChallenge = false;
    std::map<std::string, std::string> details;
};

Message makeRequest(sd_bus* bus, const std::string& actionId, bool allowUserInteraction)
{
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                       "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization")
        < 0)
        return nullptr;
    Message request(raw);
    const auto startTime = processStartTime(::getpid());
    if (!startTime)
        return nullptr;
    const int appended = sd_bus_message_append(
        request.get(), "(sa{sv})sa{ss}us", "unix-process", 3, "pid", "u", static_cast<std::uint32_t>(::getpid()),
        "start-time", "t", *startTime, "uid", "i", static_cast<std::int32_t>(::getuid()), actionId.c_str(), 0,
        allowUserInteraction ? allowUserInteractionFlag : 0u, "");
    return appended < 0 ? nullptr : std::move(request);
}

bool readAnswer(sd_bus_message* reply, Answer& answer)
{
    int authorized = 0;
    int challenge = 0;
    if (sd_bus_message_enter_container(reply, 'r', "bba{ss}") < 0 || sd_bus_message_read(reply, "bb", &authorized, &challenge) < 0
        || sd_bus_message_enter_container(reply, 'a', "{ss}") < 0)
        return false;
    const char* key = nullptr;
    const char* value = nullptr;
    int read = 0;
    while ((read = sd_bus_message_read(reply, "{ss}", &key, &value)) > 0)
        answer.details[key] = value;
    answer.isAuthorized = authorized != 0;
    answer.isChallenge = challenge != 0;
    return read == 0;
}

std::string describe(const Answer& answer)
{
    std::string text = std::string("authorized=") + (answer.isAuthorized ? "yes" : "no")
                       + " challenge=" + (answer.isChallenge ? "yes" : "no");
    for (const auto& [key, value] : answer.details)
        text += " " + key + "=" + value;
    return text;
}

} // namespace

OSStatus PolkitAuthority::checkAuthorization(const std::string& actionId, bool allowUserInteraction)
{
    const auto& log = authorizationLog();
    sd_bus* rawBus = nullptr;
    if (const int opened = sd_bus_open_system(&rawBus); opened < 0) {
        log.debug("No system bus: %{public}s", {std::string(strerror(-opened))});
        return errAuthorizationInternal;
    }
    Bus bus(rawBus);
    const Message request = makeRequest(bus.get(), actionId, allowUserInteraction);
    if (!request) {
        log.debug("Could not describe this process to polkit");
        return errAuthorizationInternal;
    }

    ErrorHolder error;
    sd_bus_message* rawReply = nullptr;
    if (sd_bus_call(bus.get(), request.get(), allowUserInteraction ? noTimeout : 0, &error.error, &rawReply) < 0) {
        log.debug("polkit did not answer: %{public}s %{public}s",
                  {std::string(error.error.name ? error.error.name : ""), std::string(error.error.message ? error.error.message : "")});
        return errAuthorizationInternal;
    }
    const Message reply(rawReply);
    Answer answer;
    if (!readAnswer(reply.get(), answer)) {
        log.debug("polkit's answer could not be read");
        return errAuthorizationInternal;
    }
    log.debug("polkit answered for %{public}s: %{public}s", {actionId, describe(answer)});

    if (answer.isAuthorized)
        return errAuthorizationSuccess;
    if (answer.details.contains("polkit.dismissed"))
        return errAuthorizationCanceled;
    if (answer.isChallenge)
        return errAuthorizationInteractionNotAllowed;
    return errAuthorizationDenied;
}

} // namespace platform::authorization
