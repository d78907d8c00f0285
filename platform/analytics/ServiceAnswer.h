#pragma once

namespace platform::analytics {

/// What an answer of the tracking service means for the batch it answers.
enum class ServiceAnswer {
    /// Taken: the batch is done with.
    delivered,
    /// Refused for good: sending the batch again would be refused again, so it is dropped.
    refused,
    /// Not taken now: the batch is sent again later.
    retry,
};

/// The meaning of an HTTP status from the tracking service. Only a 2xx delivers (a redirect is not
/// followed); the 4xx statuses that say "not now" (408, 410, 429, 460) and the 5xx statuses other
/// than 501 and 505 (which no retry can change) are retried; other 4xx and 501 and 505 refuse.
ServiceAnswer serviceAnswer(long status);

} // namespace platform::analytics
