#pragma once

#include "platform/analytics/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform::analytics {

/// Rewrites a request just before it is sent; called on the client's own thread.
using RequestHook = std::function<HttpRequest(HttpRequest)>;

/// The time by which the client spaces its retries; tests move it on to skip long delays.
using RetryClock = std::function<std::chrono::steady_clock::time_point()>;

/// Everything the client is made with. Only the write key and the application's identity are
/// required; the rest defaults to the service's own values.
struct Configuration {
    /// The source's write key; a client cannot be made without one.
    std::string writeKey;
    /// Names the folder of the on-disk queue; also sent as the application's namespace.
    std::string applicationIdentifier;
    std::string applicationName;
    std::string applicationVersion;

    std::string scheme = "https";
    std::string host = "api.segment.io";
    int port = 443;
    /// PEM file of the authorities trusted for https; empty means the system's store.
    std::filesystem::path caBundle;
    RequestHook requestHook;

    /// Queued events that start an upload.
    std::size_t flushAt = 20;
    /// Time after which queued events are uploaded however few they are.
    std::chrono::milliseconds flushInterval{30'000};
    /// First delay after a failed upload; doubles with each further failure up to `retryCap`.
    std::chrono::milliseconds retryBase{1'000};
    std::chrono::milliseconds retryCap{5 * 60'000};
    /// Empty for the steady clock.
    RetryClock clock;
    /// Longest time one request, and one flush, may take.
    std::chrono::milliseconds requestTimeout{10'000};
    /// Bytes the on-disk queue may hold, every file in its folder counted; past it the oldest events
    /// are dropped.
    std::uintmax_t maxQueueBytes = 8 * 1024 * 1024;
};

} // namespace platform::analytics
