#pragma once

#include "app/services/concurrency/Completion.h"
#include "app/services/concurrency/MonotonicClock.h"

#include <functional>
#include <map>

namespace app::testing {

/// A clock whose time moves only when the test lets it: sleeps wait for virtual deadlines, and
/// `runUntil` jumps to the next deadline whenever the event loop has nothing else to do.
class VirtualClock final : public MonotonicClock {
public:
    Duration now() const override { return now_; }
    QCoro::Task<> sleep(Duration duration) override;

    /// Moves time forward, as slow work would, waking the sleepers whose deadline passed.
    void advance(Duration duration);
    /// Runs the event loop until `done` holds, jumping from deadline to deadline while only
    /// sleepers wait; false when virtual time passed `limit` first.
    bool runUntil(const std::function<bool()>& done, Duration limit = std::chrono::seconds(60));
    /// Lets background threads and queued events finish without moving virtual time.
    void settle(const std::function<bool()>& done);

    int sleepsStarted() const { return sleepsStarted_; }
    bool hasSleepers() const { return !sleepers_.empty(); }

private:
    void wakeDue();

    Duration now_{0};
    std::multimap<Duration, Completion<Done>> sleepers_;
    int sleepsStarted_ = 0;
};

} // namespace app::testing
