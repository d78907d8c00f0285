#pragma once

#include "platform/analytics/Backoff.h"
#include "platform/analytics/Configuration.h"
#include "platform/analytics/DiskQueue.h"
#include "platform/analytics/HttpTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::analytics {

/// The client's own thread: seals queued events into batches and posts them to the service's
/// batch endpoint one request at a time, oldest first, retrying as the answer asks.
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

    /// The address of the batch endpoint for a scheme, host and port; absent when they form none.
    static std::optional<std::string> batchUrl(const std::string& scheme, const std::string& host, int port);

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void continueFlush();
    void endFlush();
    /// Sends the oldest batch; true when it is done with (delivered or refused for good).
    bool sendOldest(std::chrono::milliseconds timeout);
    HttpRequest makeRequest(const Batch& batch) const;
    void retryLater(std::optional<std::chrono::seconds> retryAfter, const std::string& reason);

    std::string writeKey_;
    std::optional<std::string> url_;
    RequestHook hook_;
    std::size_t flushAt_;
    std::chrono::milliseconds flushInterval_;
    std::chrono::milliseconds requestTimeout_;

    DiskQueue& queue_;
    HttpTransport transport_;
    Backoff backoff_;

    // Touched by the uploading thread only.
    Clock::time_point notBefore_;
    bool retryAfterInForce_ = false;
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
