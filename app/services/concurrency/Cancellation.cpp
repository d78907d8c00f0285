#include "app/services/concurrency/Cancellation.h"

namespace app {

void Cancellation::cancel()
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return;
        cancelled_ = true;
        handlers.swap(handlers_);
    }
    for (const auto& handler : handlers)
        handler();
}

bool Cancellation::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void Cancellation::onCancel(std::function<void()> handler)
{
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_) {
            handlers_.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

} // namespace app
