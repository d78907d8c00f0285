#pragma once

#include <functional>

namespace app {

/// Runs `job` on the Qt application's main thread and waits for it: at once when called there or
/// when there is no application object yet, otherwise through the main thread's event loop.
void runOnMainThread(const std::function<void()>& job);

} // namespace app
