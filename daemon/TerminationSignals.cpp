/*
 * Takes SIGTERM and SIGINT only through sigwait, then ends the process by the received signal once
 * the logs are flushed.
 */
#include "daemon/TerminationSignals.h"

#include "platform/log/Logging.h"

#include <csignal>
#include <cstdlib>

#include <pthread.h>

namespace qvdaemon {

namespace {

sigset_t endingSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

void TerminationSignals::block()
{
    const sigset_t signals = endingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void TerminationSignals::awaitAndEnd()
{
    const sigset_t signals = endingSignals();
    int received = SIGTERM;
    // sigwait is retried until it reports a signal.
    while (sigwait(&signals, &received) != 0) {
    }
    platform::log::Logging::flush();
    // The default action is restored before unblocking, so the raised signal ends the process;
    // abort covers a raise that returns.
    std::signal(received, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(received);
    std::abort();
}

} // namespace qvdaemon
