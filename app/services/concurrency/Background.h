#pragma once

#include "app/services/concurrency/Completion.h"

#include <QThreadPool>

#include <functional>
#include <type_traits>

namespace app {

/// Runs `job`, which may block (a password prompt, file writes), on a pool thread and resumes the
/// awaiting coroutine on its own thread with the result or the exception the job threw.
template <class Job>
auto runInBackground(Job job) -> QCoro::Task<std::invoke_result_t<Job>>
{
    using Result = std::invoke_result_t<Job>;
    using Stored = std::conditional_t<std::is_void_v<Result>, Done, Result>;
    Completion<Stored> completion;
    QThreadPool::globalInstance()->start([job = std::move(job), completion]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                job();
                completion.resolve(Done{});
            } else {
                completion.resolve(job());
            }
        } catch (...) {
            completion.fail(std::current_exception());
        }
    });
    auto done = completion.value();
    if constexpr (std::is_void_v<Result>) {
        co_await done;
    } else {
        Result result = co_await done;
        co_return result;
    }
}

} // namespace app
