#pragma once

#include "app/services/concurrency/Cancellation.h"
#include "app/services/concurrency/Completion.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace app {

/// An unbounded queue of values with one awaiting consumer. Any thread may yield; values nobody
/// has taken yet stay buffered for the next consumer. It is never finished: a consumer's wait ends
/// with a value or with the cancellation of its task.
template <class T>
class AsyncStream {
public:
    void yield(T value) const
    {
        std::optional<Completion<std::optional<T>>> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->waiter) {
                state_->buffer.push_back(std::move(value));
                return;
            }
            waiter.swap(state_->waiter);
        }
        waiter->resolve(std::move(value));
    }

    /// The next value, or nothing once `cancellation` fires.
    QCoro::Task<std::optional<T>> next(std::shared_ptr<Cancellation> cancellation) const
    {
        Completion<std::optional<T>> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (cancellation->isCancelled())
                co_return std::nullopt;
            if (!state_->buffer.empty()) {
                T value = std::move(state_->buffer.front());
                state_->buffer.pop_front();
                co_return value;
            }
            state_->waiter = waiter;
        }
        cancellation->onCancel([weakState = std::weak_ptr<State>(state_), waiter] {
            if (const auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                if (state->waiter == waiter)
                    state->waiter.reset();
            }
            waiter.resolve(std::nullopt);
        });
        auto waiting = waiter.value();
        std::optional<T> value = co_await waiting;
        co_return value;
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<T> buffer;
        std::optional<Completion<std::optional<T>>> waiter;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace app
