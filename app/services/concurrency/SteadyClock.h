#pragma once

#include "app/services/concurrency/MonotonicClock.h"

namespace app {

/// The system's monotonic clock, with precise timers of the calling thread's event loop.
class SteadyClock final : public MonotonicClock {
public:
    Duration now() const override;
    QCoro::Task<> sleep(Duration duration) override;
};

} // namespace app
