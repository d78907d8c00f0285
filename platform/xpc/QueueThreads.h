#pragma once

#include <functional>

namespace platform::xpc {

/// Runs `job` on a thread of its own, reusing a thread that an earlier job left idle. Connections come
/// and go often; a parked thread starts at once where a new one would wait for the scheduler.
void runOnQueueThread(std::function<void()> job);

} // namespace platform::xpc
