/*
 * Delivers queued events to the tracking service from one background thread. Callers only mark
 * events waiting or queue flush requests under mutex_, then wake the thread. `run` waits until
 * there is work. It seals pending events into a batch when a flush was asked, the interval ended
 * or enough events wait, and then sends the oldest batch. Delivered and refused batches leave the
 * queue, while failures set notBefore_ from Retry-After or the back-off. Flush completions gather
 * in flushing_ until endFlush calls them all, including on stop.
 */
#include "platform/analytics/Uploader.h"

#include "platform/analytics/Analytics.h"
#include "platform/analytics/AnalyticsLog.h"
#include "platform/analytics/EventFactory.h"
#include "platform/analytics/ServiceAnswer.h"
#include "platform/analytics/Timestamp.h"
#include "platform/foundation/LibCurl.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace platform::analytics {
namespace {

// EVP_EncodeBlock writes 4 characters per 3 bytes plus a NUL, hence the +1. For example, 5 bytes
// need 4*((5+2)/3)+1 = 9. The resize then drops the NUL.
std::string base64(const std::string& bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

} // namespace

Uploader::Uploader(const Configuration& configuration, DiskQueue& queue)
    : writeKey_(configuration.writeKey),
      url_(batchUrl(configuration.scheme, configuration.host, configuration.port)),
      hook_(configuration.requestHook),
      flushAt_(std::max<std::size_t>(configuration.flushAt, 1)),
      flushInterval_(configuration.flushInterval),
      requestTimeout_(configuration.requestTimeout),
      clock_(configuration.clock ? configuration.clock : RetryClock([] { return Clock::now(); })),
      queue_(queue),
      transport_(configuration.caBundle),
      backoff_(configuration.retryBase, configuration.retryCap),
      notBefore_(now())
{
    // Events left by an earlier run form their own batches and go out first.
    if (queue_.acquire()) {
        queue_.seal();
    }
    // The thread starts last, after every member it reads is set.
    thread_ = std::thread([this] { run(); });
}

Uploader::~Uploader()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the wait loop cannot miss it between its check and wait_for.
        stopping_ = true;
    }
    // Aborts a transfer in progress through the progress callback, so join does not wait out the
    // timeout.
    cancelled_ = true;
    wake_.notify_one();
    thread_.join();
}

void Uploader::eventsWaiting()
{
    {
        std::lock_guard lock(mutex_);
        eventsWaiting_ = true;
    }
    wake_.notify_one();
}

void Uploader::flush(std::function<void()> completion)
{
    {
        std::lock_guard lock(mutex_);
        flushRequests_.push_back({now(), std::move(completion)});
    }
    wake_.notify_one();
}

void Uploader::run()
{
    auto nextInterval = now() + flushInterval_;
    while (true) {
        std::vector<FlushRequest> arrived;
        {
            std::unique_lock lock(mutex_);
            // While a flush is in progress the loop never waits, so each pass sends one more
            // batch.
            while (!stopping_ && flushRequests_.empty() && !eventsWaiting_ && flushing_.empty()) {
                auto wakeAt = nextInterval;
                // notBefore_ only counts when a batch waits; otherwise only the interval wakes the
                // thread.
                if (queue_.hasBatches()) {
                    wakeAt = std::min(wakeAt, notBefore_);
                }
                const auto current = now();
                if (current >= wakeAt) {
                    break;
                }
                wake_.wait_for(lock, wakeAt - current);
            }
            if (stopping_) {
                break;
            }
            arrived.swap(flushRequests_);
            // Cleared even if nothing is sealed now; the pending-count test still catches those
            // events later.
            eventsWaiting_ = false;
        }

        const auto woken = now();
        // With a 30 s interval and a wake at 31 s, the next interval ends at 61 s, counted from
        // the wake.
        const bool intervalEnded = woken >= nextInterval;
        if (intervalEnded) {
            nextInterval = woken + flushInterval_;
        }
        // The deadline counts from the first waiting caller's request, so that a request already
        // in flight when it asked does not lengthen its wait.
        if (!arrived.empty() && flushing_.empty()) {
            // Requests arriving during a flush join it under its existing deadline.
            flushDeadline_ = arrived.front().askedAt + requestTimeout_;
        }
        const bool flushAsked = !arrived.empty();
        for (auto& request : arrived) {
            flushing_.push_back(std::move(request.completion));
        }
        // Another client owns the queue and sends this one's events too; it is asked again later.
        if (!queue_.acquire()) {
            // The completions still run, so no flush caller waits on a queue this client cannot
            // send.
            endFlush();
            continue;
        }
        // For example, with flushAt 20 and 20 events pending, a batch is sealed mid-interval.
        if (flushAsked || intervalEnded || queue_.pendingCount() >= flushAt_) {
            queue_.seal();
        }

        if (!flushing_.empty()) {
            continueFlush();
        } else if (queue_.hasBatches() && now() >= notBefore_) {
            sendOldest(requestTimeout_);
        }
    }
    // Stopping: nothing more is sent, but nobody is left waiting.
    std::vector<FlushRequest> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(flushRequests_);
    }
    for (auto& request : waiting) {
        flushing_.push_back(std::move(request.completion));
    }
    // Completions run on the worker thread, after the loop and without sending.
    endFlush();
}

void Uploader::continueFlush()
{
    // A flush tries at once even during a back-off, since it may be the last chance before the
    // process ends; only a delay the service asked for is honoured. It ends at the first failure
    // or at its deadline, so its completion never waits on a collector that does not answer.
    const auto current = now();
    // No send once the deadline has passed, or while a service-requested delay still runs.
    const bool mayUpload =
        queue_.hasBatches() && current < flushDeadline_ && !(retryAfterInForce_ && current < notBefore_);
    // After a success or a dropped batch, run comes back here on its next pass for the next batch.
    // Only a failure, the deadline or an empty queue ends the flush.
    if (mayUpload && sendOldest(std::chrono::duration_cast<std::chrono::milliseconds>(flushDeadline_ - current))) {
        return;
    }
    endFlush();
}

void Uploader::endFlush()
{
    std::vector<std::function<void()>> completions;
    // Swapped out first, so flushing_ is already empty while the completions run.
    completions.swap(flushing_);
    for (auto& completion : completions) {
        if (completion) {
            completion();
        }
    }
}

bool Uploader::sendOldest(std::chrono::milliseconds timeout)
{
    const auto batch = queue_.oldest();
    if (!batch) {
        // An empty queue counts as success; the flush then ends on the hasBatches test.
        return true;
    }
    // Failed attempts count per batch file; a new oldest batch starts again at zero, which drives
    // X-Retry-Count.
    if (batch->file != attemptedBatch_) {
        attemptedBatch_ = batch->file;
        failedAttempts_ = 0;
    }
    auto [request, count] = fittingRequest(*batch);
    // One event alone exceeds the limit; it is dropped so it cannot block every later batch.
    if (count == 0) {
        analyticsLog().error("An analytics event does not fit in a request; dropped it.");
        queue_.removeFirst(*batch, 1);
        return true;
    }
    const HttpResponse response = transport_.send(request, timeout, cancelled_);
    if (!response.status) {
        retryLater(std::nullopt, response.error);
        return false;
    }
    const long status = *response.status;
    switch (serviceAnswer(status)) {
    case ServiceAnswer::delivered:
        // count can be below the batch's size when fittingRequest left events out; those stay for
        // the next request.
        queue_.removeFirst(*batch, count);
        backoff_.reset();
        failedAttempts_ = 0;
        retryAfterInForce_ = false;
        notBefore_ = now();
        return true;
    case ServiceAnswer::refused:
        analyticsLog().error("The analytics service refused a batch of %d events with status %d; dropped it.",
                             {count, status});
        queue_.removeFirst(*batch, count);
        // The back-off and notBefore_ are left as they were after a refusal.
        failedAttempts_ = 0;
        return true;
    case ServiceAnswer::retry:
        break;
    }
    retryLater(response.retryAfter, "status " + std::to_string(status));
    return false;
}

void Uploader::retryLater(std::optional<std::chrono::seconds> retryAfter, const std::string& reason)
{
    ++failedAttempts_;
    // The service's own delay, within bounds: "0" would make a tight loop, a far date a long silence.
    const std::chrono::milliseconds delay =
        retryAfter ? std::chrono::milliseconds(std::clamp(*retryAfter, shortestRetryAfter, longestRetryAfter))
                   : backoff_.next();
    // Only a delay the service asked for holds back a flush; the back-off does not.
    retryAfterInForce_ = retryAfter.has_value();
    notBefore_ = now() + delay;
    analyticsLog().notice("Could not upload analytics events (%{public}s); retrying in %d ms.",
                          {reason, delay.count()});
}

std::pair<HttpRequest, std::size_t> Uploader::fittingRequest(const Batch& batch) const
{
    std::size_t count = batch.events.size();
    while (count > 0) {
        // Measured on the bytes that go out, after the hook: the service refuses a larger body, and
        // with it the events. The hook sees only requests that fit before it.
        HttpRequest request = makeRequest(batch, count);
        if (request.body.size() <= Analytics::maxBatchBytes && hook_) {
            request = hook_(std::move(request));
        }
        if (request.body.size() <= Analytics::maxBatchBytes) {
            return {std::move(request), count};
        }
        // Leave out as many of the last events as make up the excess; at least one.
        std::size_t excess = request.body.size() - Analytics::maxBatchBytes;
        std::size_t kept = count;
        while (kept > 0 && excess > 0) {
            --kept;
            // Each left-out event saves its size plus one comma. For example, with excess 50, a
            // last event of 30 bytes saves 31 and leaves 19, and a 40-byte event before it clears
            // the rest, keeping count - 2.
            excess -= std::min(excess, batch.events[kept].size() + 1);
        }
        // The min drops at least one event per pass, so the loop always ends.
        count = std::min(kept, count - 1);
    }
    return {HttpRequest{}, 0};
}

HttpRequest Uploader::makeRequest(const Batch& batch, std::size_t count) const
{
    // Events are already serialised JSON objects and go in as they are.
    std::string body = "{\"batch\":[";
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) {
            body.push_back(',');
        }
        body.append(batch.events[index]);
    }
    body.append("],\"sentAt\":");
    // sentAt comes from the system clock, not clock_, and is renewed each time the request is
    // rebuilt.
    body.append(nlohmann::json(iso8601(std::chrono::system_clock::now())).dump());
    body.append(",\"writeKey\":");
    // replace keeps invalid UTF-8 in the write key from throwing.
    body.append(nlohmann::json(writeKey_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    body.push_back('}');

    HttpRequest request;
    request.url = url_;
    request.method = "POST";
    request.headers["Content-Type"] = "application/json";
    // Basic authentication with the write key as user and an empty password.
    request.headers["Authorization"] = "Basic " + base64(writeKey_ + ":");
    request.headers["User-Agent"] = std::string(EventFactory::libraryName) + "/" + EventFactory::libraryVersion;
    if (failedAttempts_ > 0) {
        request.headers["X-Retry-Count"] = std::to_string(failedAttempts_);
    }
    request.body = std::move(body);
    return request;
}

std::optional<std::string> Uploader::batchUrl(const std::string& scheme, const std::string& host, int port)
{
    const auto& curl = platform::libcurl::functions();
    // The CURLU handle is freed by url_cleanup on every return path.
    std::unique_ptr<CURLU, decltype(curl.url_cleanup)> url(curl.url(), curl.url_cleanup);
    const std::string portText = std::to_string(port);
    // Any part that libcurl rejects leaves the URL absent, and `send` then answers that the
    // request has no URL.
    if (!url || curl.url_set(url.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
        curl.url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
        curl.url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) != CURLUE_OK ||
        curl.url_set(url.get(), CURLUPART_PATH, "/v1/batch", 0) != CURLUE_OK) {
        return std::nullopt;
    }
    char* text = nullptr;
    // CURLU_NO_DEFAULT_PORT leaves out a port that is the scheme's default, such as 443 for https.
    if (curl.url_get(url.get(), CURLUPART_URL, &text, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string result(text);
    curl.free(text);
    return result;
}

} // namespace platform::analytics
