/*
 * Maps an HTTP status to delivered, refused or retry, using ranges and a few listed statuses.
 */
#include "platform/analytics/ServiceAnswer.h"

namespace platform::analytics {

ServiceAnswer serviceAnswer(long status)
{
    if (status >= 200 && status < 300) {
        return ServiceAnswer::delivered;
    }
    if (status >= 400 && status < 500) {
        const bool notNow = status == 408 || status == 410 || status == 429 || status == 460;
        return notNow ? ServiceAnswer::retry : ServiceAnswer::refused;
    }
    if (status == 501 || status == 505) {
        return ServiceAnswer::refused;
    }
    // Everything left is retried: 1xx, 3xx, the other 5xx, and statuses outside these ranges.
    return ServiceAnswer::retry;
}

} // namespace platform::analytics
