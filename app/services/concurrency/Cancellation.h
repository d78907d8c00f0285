#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace app {

/// Cooperative cancellation of one task: the task checks it or registers what ends its wait.
class Cancellation {
public:
    static std::shared_ptr<Cancellation> make() { return std::make_shared<Cancellation>(); }

    /// Marks the task cancelled and runs what was registered, once.
    void cancel();
    bool isCancelled() const;
    /// Runs `handler` when cancelled, at once when that already happened.
    void onCancel(std::function<void()> handler);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> handlers_;
};

} // namespace app
