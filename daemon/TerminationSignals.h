#pragma once

namespace qvdaemon {

/// The signals that end the daemon (SIGTERM from the service manager, SIGINT by hand). They are
/// blocked in every thread from the start, so that the main thread takes them: it sends the log
/// lines still waiting to go, then ends the way the signal would have ended it.
class TerminationSignals {
public:
    /// First thing in `main`, before any thread starts: threads inherit the blocked signals.
    static void block();
    /// Waits for one of them, sends what is still to be logged, and ends the process by it.
    [[noreturn]] static void awaitAndEnd();
};

} // namespace qvdaemon
