#include "platform/servicemanagement/InheritedState.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace platform::servicemanagement {

namespace {

struct Limit {
    int resource;
    rlim_t soft;
    rlim_t hard;
};

// The limits a service gets from the service manager here; the daemon's unit asks for as many
// descriptors as this.
constexpr Limit fixedLimits[] = {
    {RLIMIT_CPU, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_FSIZE, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_DATA, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_STACK, 8 << 20, RLIM_INFINITY},
    {RLIMIT_CORE, 0, RLIM_INFINITY},
    {RLIMIT_RSS, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_NOFILE, 65536, 65536},
    {RLIMIT_AS, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_NPROC, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_MEMLOCK, 8 << 20, 8 << 20},
    {RLIMIT_LOCKS, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_SIGPENDING, RLIM_INFINITY, RLIM_INFINITY},
    {RLIMIT_MSGQUEUE, 819200, 819200},
    {RLIMIT_NICE, 0, 0},
    {RLIMIT_RTPRIO, 0, 0},
    {RLIMIT_RTTIME, RLIM_INFINITY, RLIM_INFINITY},
};

void setLimit(const Limit& limit)
{
    const rlimit wanted{limit.soft, limit.hard};
    if (::setrlimit(limit.resource, &wanted) == 0)
        return;
    // Without CAP_SYS_RESOURCE (a container's root) a lowered hard limit stays: take all it allows.
    rlimit current {};
    if (::getrlimit(limit.resource, &current) != 0)
        return;
    const rlimit most{limit.soft == RLIM_INFINITY || limit.soft > current.rlim_max ? current.rlim_max : limit.soft, current.rlim_max};
    ::setrlimit(limit.resource, &most);
}

} // namespace

void resetInheritedState()
{
    ::umask(022);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const Limit& limit : fixedLimits)
        setLimit(limit);
}

} // namespace platform::servicemanagement
