#include "platform/servicemanagement/InheritedState.h"

#include <linux/ioprio.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// A caller may lower its own priority, take the idle schedulers of processor or disk, or keep to one
// processor; all of it is kept through pkexec and would hold back root's work, and the daemon's for
// every user. Root's processes start at the system's defaults, with every processor.
void resetScheduling()
{
    ::setpriority(PRIO_PROCESS, 0, 0);
    const sched_param standard{};
    ::sched_setscheduler(0, SCHED_OTHER, &standard);
    ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_NONE, 0));
    cpu_set_t every;
    CPU_ZERO(&every);
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
        CPU_SET(processor, &every);
    // The kernel keeps of these the processors the process may use at all.
    ::sched_setaffinity(0, sizeof every, &every);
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
    resetScheduling();
}

} // namespace platform::servicemanagement
