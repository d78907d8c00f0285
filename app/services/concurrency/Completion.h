#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace app {

/// The result of work that yields no value.
struct Done {};

/// A result that any thread delivers once and a coroutine on the main thread awaits: the first
/// value or failure wins, anything later is ignored. The awaiting coroutine is resumed from the main
/// thread's event loop, never on the delivering thread. Copies share one result.
template <class T>
class Completion {
public:
    /// True when this call delivered the result.
    bool resolve(T value) const { return settle([&](State& state) { state.value.emplace(std::move(value)); }); }
    bool fail(std::exception_ptr failure) const { return settle([&](State& state) { state.failure = std::move(failure); }); }

    bool isSettled() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->settled;
    }

    /// Copies of one completion are equal.
    friend bool operator==(const Completion& a, const Completion& b) { return a.state_ == b.state_; }

    /// The value, or the failure thrown; awaited on the main thread.
    QCoro::Task<T> value() const
    {
        // Named, not a temporary: GCC 12 may destroy a temporary of a co_await operand twice.
        const Awaiter awaiter{state_};
        T result = co_await awaiter;
        co_return result;
    }

private:
    struct State {
        std::mutex mutex;
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr failure;
        std::coroutine_handle<> waiter;
    };

    struct Awaiter {
        std::shared_ptr<State> state;

        bool await_ready() const
        {
            std::lock_guard lock(state->mutex);
            return state->settled;
        }
        bool await_suspend(std::coroutine_handle<> waiter) const
        {
            std::lock_guard lock(state->mutex);
            if (state->settled)
                return false;
            state->waiter = waiter;
            return true;
        }
        T await_resume() const
        {
            std::lock_guard lock(state->mutex);
            if (state->failure)
                std::rethrow_exception(state->failure);
            return std::move(*state->value);
        }
    };

    template <class Change>
    bool settle(Change change) const
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->settled)
                return false;
            change(*state_);
            state_->settled = true;
            waiter = std::exchange(state_->waiter, nullptr);
        }
        if (waiter)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        return true;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace app
