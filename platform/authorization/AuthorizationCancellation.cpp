#include "platform/authorization/AuthorizationCancellation.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform::authorization {

namespace {

struct State {
    std::atomic<bool> cancelled = false;
    // Never closed: waits on other threads may still hold it while the process ends.
    int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

State& state()
{
    static State* shared = new State;
    return *shared;
}

} // namespace

void AuthorizationCancellation::cancelAll()
{
    auto& shared = state();
    if (shared.cancelled.exchange(true))
        return;
    const std::uint64_t one = 1;
    (void)!::write(shared.event, &one, sizeof one);
}

bool AuthorizationCancellation::isCancelled()
{
    return state().cancelled.load();
}

int AuthorizationCancellation::descriptor()
{
    return state().event;
}

} // namespace platform::authorization
