/*
 * Asks polkit's authority on the system bus, through sd-bus, whether the current process may
 * perform an action. `checkAuthorization` opens its own bus connection and builds a
 * CheckAuthorization request that names the process by pid, start time and uid. It sends the
 * request without blocking and runs the bus in `waitForReply` until `keepReply` stores the reply
 * in a `PendingReply` or the process-wide cancellation fires. On cancellation it sends
 * CancelCheckAuthorization with the check's own id; otherwise it reads the reply into an `Answer`
 * and maps that to an `OSStatus`. The administrator action name is shared state guarded by a
 * mutex.
 */
#include "platform/authorization/PolkitAuthority.h"

#include "platform/authorization/AuthorizationCancellation.h"
#include "platform/authorization/AuthorizationLog.h"
#include "platform/authorization/ProcessStartTime.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace platform::authorization {

namespace {

// polkit's AllowUserInteraction bit in the flags argument of CheckAuthorization; it is the only
// flag this code sets.
constexpr std::uint32_t allowUserInteractionFlag = 1;
// A person may take a while to type a password; the call waits for the agent's answer.
constexpr std::uint64_t noTimeout = UINT64_MAX;

// polkit's bus name, object path and interface on the system bus.
constexpr const char* authorityService = "org.freedesktop.PolicyKit1";
constexpr const char* authorityPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char* authorityInterface = "org.freedesktop.PolicyKit1.Authority";

// Deleters for the unique_ptr aliases below; the bus deleter flushes queued outgoing messages
// before it closes the connection.
struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// Frees whatever name and message a call wrote into the error when the scope ends.
struct ErrorHolder {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~ErrorHolder() { sd_bus_error_free(&error); }
};

// Mirrors polkit's result struct: is-authorized, is-challenge and a string dictionary of details.
struct Answer {
    bool isAuthorized = false;
    bool isChallenge = false;
    std::map<std::string, std::string> details;
};

struct NamedAction {
    std::mutex mutex;
    std::string action;
};

NamedAction& namedAction()
{
    // A function-local static is initialised once on first use, even when threads race to that
    // first use.
    static NamedAction named;
    return named;
}

// Names this process's check, so that it can be called off while polkit's agent still asks.
std::string newCancellationId()
{
    // The atomic counter keeps concurrent checks in one process apart, and the pid keeps processes
    // apart: in pid 4242 the third call gives "qv-4242-2".
    static std::atomic<unsigned> next = 0;
    return "qv-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
}

// Returns null if the message cannot be made, this process's start time cannot be read, or
// appending fails.
Message makeRequest(sd_bus* bus, const std::string& actionId, bool allowUserInteraction, const std::string& cancellationId)
{
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, authorityService, authorityPath, authorityInterface, "CheckAuthorization") < 0)
        return nullptr;
    Message request(raw);
    const auto startTime = processStartTime(::getpid());
    if (!startTime)
        return nullptr;
    // The subject is a struct of kind "unix-process" with a dictionary of 3 entries (pid "u",
    // start-time "t", uid "i"), and the 3 must match the pairs that follow. After it come the
    // action id, an empty details dictionary (0 entries), the flags and the cancellation id.
    const int appended = sd_bus_message_append(
        request.get(), "(sa{sv})sa{ss}us", "unix-process", 3, "pid", "u", static_cast<std::uint32_t>(::getpid()),
        "start-time", "t", *startTime, "uid", "i", static_cast<std::int32_t>(::getuid()), actionId.c_str(), 0,
        allowUserInteraction ? allowUserInteractionFlag : 0u, cancellationId.c_str());
    return appended < 0 ? nullptr : std::move(request);
}

/// The reply of a call on its way, once it has come.
struct PendingReply {
    Message reply;
    bool answered = false;
};

// Called from `sd_bus_process`; it takes its own reference to the reply and sets `answered`, which
// ends the loop in `waitForReply`.
int keepReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto* pending = static_cast<PendingReply*>(userdata);
    pending->reply.reset(sd_bus_message_ref(reply));
    pending->answered = true;
    return 1;
}

enum class Wait { answered, cancelled, failed };

/// Runs the bus until the reply has come or this process gave up authorization.
Wait waitForReply(sd_bus* bus, const PendingReply& pending)
{
    // Pending bus work is handled first. Cancellation is checked, and poll blocks, only once a
    // pass of `sd_bus_process` did nothing.
    while (!pending.answered) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            return Wait::failed;
        // A positive result means more may be queued, so the loop processes again without polling.
        if (processed > 0)
            continue;
        if (AuthorizationCancellation::isCancelled())
            return Wait::cancelled;
        const int events = sd_bus_get_events(bus);
        std::uint64_t timeout = 0;
        if (events < 0 || sd_bus_get_timeout(bus, &timeout) < 0)
            return Wait::failed;
        // Watching the cancellation eventfd beside the bus lets `cancelAll` wake a wait even while
        // the bus stays silent.
        pollfd fds[] = {{sd_bus_get_fd(bus), static_cast<short>(events), 0},
                        {AuthorizationCancellation::descriptor(), POLLIN, 0}};
        int milliseconds = -1;
        // The bus timeout is an absolute CLOCK_MONOTONIC time in microseconds, and UINT64_MAX
        // means none. It is turned into relative milliseconds, rounded up: with a timeout of
        // 5,000,500 µs and now at 5,000,000 µs, (500 + 999) / 1000 gives 1 ms.
        if (timeout != UINT64_MAX) {
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
            milliseconds = timeout > nowUsec ? static_cast<int>((timeout - nowUsec + 999) / 1'000) : 0;
        }
        // EINTR counts as a wake-up, so the loop simply goes round again.
        if (::poll(fds, 2, milliseconds) < 0 && errno != EINTR)
            return Wait::failed;
    }
    return Wait::answered;
}

/// Tells polkit to stop the check, which closes its agent's dialog.
void cancelCheck(sd_bus* bus, const std::string& cancellationId)
{
    ErrorHolder error;
    sd_bus_message* reply = nullptr;
    // The reply and error are not examined; the caller returns cancelled whatever polkit says.
    sd_bus_call_method(bus, authorityService, authorityPath, authorityInterface, "CancelCheckAuthorization", &error.error,
                       &reply, "s", cancellationId.c_str());
    sd_bus_message_unref(reply);
}

// True only when the whole `(bba{ss})` reply was read: the loop over the dictionary must end with
// 0 (end of array), not with a negative error.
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

std::string PolkitAuthority::administratorAction()
{
    NamedAction& named = namedAction();
    std::lock_guard lock(named.mutex);
    return named.action;
}

void PolkitAuthority::setAdministratorAction(std::string action)
{
    NamedAction& named = namedAction();
    std::lock_guard lock(named.mutex);
    named.action = std::move(action);
}

OSStatus PolkitAuthority::checkAuthorization(const std::string& actionId, bool allowUserInteraction)
{
    const auto log = authorizationLog();
    // Checking first means a process that already gave up authorization opens no bus connection.
    if (AuthorizationCancellation::isCancelled())
        return errAuthorizationCanceled;
    sd_bus* rawBus = nullptr;
    // Each check uses its own connection, which `Bus` closes on every return path.
    if (const int opened = sd_bus_open_system(&rawBus); opened < 0) {
        log.debug("No system bus: %{public}s", {std::string(strerror(-opened))});
        return errAuthorizationInternal;
    }
    Bus bus(rawBus);
    const std::string cancellationId = newCancellationId();
    const Message request = makeRequest(bus.get(), actionId, allowUserInteraction, cancellationId);
    if (!request) {
        log.debug("Could not describe this process to polkit");
        return errAuthorizationInternal;
    }

    PendingReply pending;
    sd_bus_slot* rawSlot = nullptr;
    // With interaction, the call has no timeout, so a person can take their time; without it, 0
    // leaves sd-bus's default call timeout.
    if (sd_bus_call_async(bus.get(), &rawSlot, request.get(), keepReply, &pending, allowUserInteraction ? noTimeout : 0) < 0) {
        log.debug("Could not ask polkit");
        return errAuthorizationInternal;
    }
    // `slot` is declared after `pending`, so it is destroyed first, and the callback is detached
    // before `pending` goes away.
    const Slot slot(rawSlot);
    switch (waitForReply(bus.get(), pending)) {
    case Wait::cancelled:
        log.debug("The check for %{public}s was called off", {actionId});
        // The cancel request uses the same connection and cancellation id as the check it stops.
        cancelCheck(bus.get(), cancellationId);
        return errAuthorizationCanceled;
    case Wait::failed:
        log.debug("The system bus went away while polkit was asked");
        return errAuthorizationInternal;
    case Wait::answered:
        break;
    }
    const Message& reply = pending.reply;
    // An error reply, such as one for an action polkit does not know, becomes internal.
    if (const sd_bus_error* error = sd_bus_message_get_error(reply.get()); error != nullptr) {
        log.debug("polkit did not answer: %{public}s %{public}s",
                  {std::string(error->name ? error->name : ""), std::string(error->message ? error->message : "")});
        return errAuthorizationInternal;
    }
    Answer answer;
    if (!readAnswer(reply.get(), answer)) {
        log.debug("polkit's answer could not be read");
        return errAuthorizationInternal;
    }
    log.debug("polkit answered for %{public}s: %{public}s", {actionId, describe(answer)});

    // Order matters: a dismissed dialog may still come back with challenge set, so the dismissed
    // detail is tested before challenge.
    if (answer.isAuthorized)
        return errAuthorizationSuccess;
    if (answer.details.contains("polkit.dismissed"))
        return errAuthorizationCanceled;
    if (answer.isChallenge)
        return errAuthorizationInteractionNotAllowed;
    return errAuthorizationDenied;
}

} // namespace platform::authorization
