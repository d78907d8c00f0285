#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>

#include <atomic>
#include <exception>
#include <memory>

namespace app {

/// The result of work that yields no value.
struct Done {};

/// A result that another thread delivers once and a coroutine on the main thread awaits: the first
/// value or failure wins, anything later is ignored. Copies share one result.
template <class T>
class Completion {
public:
    Completion() : state_(std::make_shared<State>())
    {
        state_->future = state_->promise.future();
        state_->promise.start();
    }

    /// True when this call delivered the result.
    bool resolve(T value) const
    {
        if (state_->settled.exchange(true))
            return false;
        state_->promise.addResult(std::move(value));
        state_->promise.finish();
        return true;
    }

    bool fail(std::exception_ptr failure) const
    {
        if (state_->settled.exchange(true))
            return false;
        state_->promise.setException(failure);
        state_->promise.finish();
        return true;
    }

    bool isSettled() const { return state_->settled.load(); }

    /// Copies of one completion are equal.
    friend bool operator==(const Completion& a, const Completion& b) { return a.state_ == b.state_; }

    /// Resumes the awaiting coroutine on its own thread with the value, or throws the failure.
    QCoro::Task<T> value() const
    {
        const QFuture<T> future = state_->future;
        co_return co_await qCoro(future).waitForFinished();
    }

private:
    struct State {
        QPromise<T> promise;
        QFuture<T> future;
        std::atomic<bool> settled{false};
    };
    std::shared_ptr<State> state_;
};

} // namespace app
