#pragma once

#include "platform/analytics/Backoff.h"
#include "platform/analytics/Configuration.h"
#include "platform/analytics/DiskQueue.h"
#include "platform/analytics/HttpTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::analytics {

/// The client's own thread: once it owns the queue, seals queued events into batches and posts
/// them to the service's batch endpoint one request at a time, oldest first, each request body
/// within the service's limit, retrying as the answer asks.
class Uploader {
public:
    Uploader(const Configuration& configuration, DiskQueue& queue);
    /// Cancels a request in flight, calls every waiting flush completion and joins the thread.
    ~Uploader();
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    /// Tells the thread that enough events wait to start an upload.
    void eventsWaiting();
    /// Uploads everything queued now; `completion` runs on this thread once that has ended,
    /// whatever the outcome, within the request timeout.
    void flush(std::function<void()> completion);

    /// Bounds of a delay that the service asks for (Retry-After): "0" must not make a tight loop, nor
    /// a far date stop the uploads for long.
    static constexpr std::chrono::seconds shortestRetryAfter{1};
    static constexpr std::chrono::seconds longestRetryAfter{300};

    /// The address of the batch endpoint for a scheme, host and port; absent when they form none.
    static std::optional<std::string> batchUrl(const std::string& scheme, const std::string& host, int port);

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void continueFlush();
    void endFlush();
    Clock::time_point now() const { return clock_(); }
    /// Sends the oldest batch, or as many of its first events as one request holds; true when
    /// those are done with (delivered or refused for good).
    bool sendOldest(std::chrono::milliseconds timeout);
    /// The request for the first `count` events of the batch, as the client builds it.
    HttpRequest makeRequest(const Batch& batch, std::size_t count) const;
    /// The request, rewritten by the hook, for as many of the first events as fit in the body
    /// limit, and their number; none when not even the first fits.
    std::pair<HttpRequest, std::size_t> fittingRequest(const Batch& batch) const;
    void retryLater(std::optional<std::chrono::seconds> retryAfter, const std::string& reason);

    std::string writeKey_;
    std::optional<std::string> url_;
    RequestHook hook_;
    std::size_t flushAt_;
    std::chrono::milliseconds flushInterval_;
    std::chrono::milliseconds requestTimeout_;
    RetryClock clock_;

    DiskQueue& queue_;
    HttpTransport transport_;
    Backoff backoff_;

    // Touched by the uploading thread only.
    Clock::time_point notBefore_;
    bool retryAfterInForce_ = false;
    // The batch last sent and how often in a row it failed, for the retry count header.
    std::filesystem::path attemptedBatch_;
    std::size_t failedAttempts_ = 0;
    std::vector<std::function<void()>> flushing_;
    Clock::time_point flushDeadline_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool eventsWaiting_ = false;
    struct FlushRequest {
        Clock::time_point askedAt;
        std::function<void()> completion;
    };
    std::vector<FlushRequest> flushRequests_;
    std::atomic<bool> cancelled_{false};

    std::thread thread_;
};

} // namespace platform::analytics
