#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace app {

/// The clock the models measure waits with: it only moves forward. Injected under "monotonicClock",
/// so that tests can run the splash and the progress animation on virtual time.
class MonotonicClock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~MonotonicClock() = default;

    /// Time since an arbitrary fixed start.
    virtual Duration now() const = 0;
    /// Resumes the caller on its own thread once `duration` has passed, without blocking the thread.
    virtual QCoro::Task<> sleep(Duration duration) = 0;
};

} // namespace app
