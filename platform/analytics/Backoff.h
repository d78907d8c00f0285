#pragma once

#include <chrono>
#include <cstddef>
#include <random>

namespace platform::analytics {

/// Capped exponential back-off with jitter: after the n-th failure in a row the delay lies between
/// half and all of min(cap, base * 2^(n-1)), so clients that failed together do not retry together.
class Backoff {
public:
    Backoff(std::chrono::milliseconds base, std::chrono::milliseconds cap);

    /// Counts one more failure and answers the delay before the next attempt.
    std::chrono::milliseconds next();
    /// Forgets the failures after a success.
    void reset() { failures_ = 0; }
    std::size_t failures() const { return failures_; }

private:
    std::chrono::milliseconds base_;
    std::chrono::milliseconds cap_;
    std::size_t failures_ = 0;
    std::minstd_rand engine_;
};

} // namespace platform::analytics
