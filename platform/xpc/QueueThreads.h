#pragma once

#include <functional>

namespace platform::xpc {

/// Runs `job` on one of a bounded pool of threads: at once on an idle one, on a new one while the
/// pool is below its size, otherwise as soon as a thread is free. The pool never ends the process:
/// when no thread can be started, the job waits for one that can take it.
void runOnQueueThread(std::function<void()> job);

/// Whether a job waits for a thread of the pool: a queue that holds a thread gives it back then
/// rather than run on or wait on its descriptor.
bool queueThreadAwaited();

} // namespace platform::xpc
