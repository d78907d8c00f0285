/*
 * Counts consecutive failures and turns each new one into a randomised retry delay.
 */
#include "platform/analytics/Backoff.h"

#include <algorithm>

namespace platform::analytics {

// The clamps keep the base at least 1 ms and the cap at least the base.
Backoff::Backoff(std::chrono::milliseconds base, std::chrono::milliseconds cap)
    : base_(std::max(base, std::chrono::milliseconds(1))), cap_(std::max(cap, base_)), engine_(std::random_device{}())
{
}

std::chrono::milliseconds Backoff::next()
{
    ++failures_;
    auto ceiling = base_;
    // With base 1 s and cap 300 s, the fourth failure doubles three times to 8 s, so its delay
    // falls between 4 and 8 s.
    for (std::size_t doubling = 1; doubling < failures_ && ceiling < cap_; ++doubling) {
        ceiling *= 2;
    }
    ceiling = std::min(ceiling, cap_);
    std::uniform_int_distribution<long long> jitter(ceiling.count() / 2, ceiling.count());
    return std::chrono::milliseconds(jitter(engine_));
}

} // namespace platform::analytics
