// A polkit authentication agent for one process whose user dismisses every dialog: it answers each
// request with polkit's cancelled error. Prints "registered" once polkit knows it.
// Usage: dismissing_agent <pid>
#include "platform/authorization/ProcessStartTime.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// This is the object path polkit calls back on, and it must equal the one passed to
// RegisterAuthenticationAgent below.
constexpr const char* agentPath = "/com/quorvel/QVInstallerApp/test/Agent";

// Prints "asked" once per request so a test can count the requests, flushing so the line reaches
// the reader at once. It then fails the call with polkit's cancelled error instead of replying.
int beginAuthentication(sd_bus_message* request, void*, sd_bus_error* error)
{
    std::puts("asked");
    std::fflush(stdout);
    (void)request;
    return sd_bus_error_set(error, "org.freedesktop.PolicyKit1.Error.Cancelled", "The user dismissed the dialog");
}

// No dialog is ever open, so a cancellation is simply acknowledged with an empty reply.
int cancelAuthentication(sd_bus_message* request, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(request, "");
}

const sd_bus_vtable agentVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("BeginAuthentication", "sssa{ss}sa(sa{sv})", "", beginAuthentication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("CancelAuthentication", "s", "", cancelAuthentication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 64;
    // polkit's unix-process subject takes a start time along with the pid; when the start time
    // cannot be read, the agent exits with 1.
    const auto pid = static_cast<std::uint32_t>(std::stoul(argv[1]));
    const auto startTime = platform::authorization::processStartTime(static_cast<pid_t>(pid));
    sd_bus* bus = nullptr;
    if (!startTime || sd_bus_open_system(&bus) < 0
        || sd_bus_add_object_vtable(bus, nullptr, agentPath, "org.freedesktop.PolicyKit1.AuthenticationAgent", agentVtable, nullptr) < 0)
        return 1;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The subject dictionary has two entries, pid as "u" and start-time as "t", to fit the
    // (sa{sv}) signature, and "C" is the locale.
    if (sd_bus_call_method(bus, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                           "org.freedesktop.PolicyKit1.Authority", "RegisterAuthenticationAgent", &error, nullptr, "(sa{sv})ss",
                           "unix-process", 2, "pid", "u", pid, "start-time", "t", *startTime, "C", agentPath)
        < 0) {
        std::printf("failed %s\n", error.message ? error.message : "");
        return 1;
    }
    std::puts("registered");
    std::fflush(stdout);
    // sd_bus_process handles at most one message per call. The loop blocks in sd_bus_wait only
    // when a call found nothing to do, so queued requests are served before it sleeps.
    for (;;) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            return 1;
        if (processed == 0 && sd_bus_wait(bus, UINT64_MAX) < 0)
            return 1;
    }
}
