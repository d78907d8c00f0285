#pragma once

#include "platform/analytics/HttpRequest.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::analytics {

/// What came back for one request.
struct HttpResponse {
    /// Absent when no answer arrived: no address, no connection, a timeout or a cancellation.
    std::optional<long> status;
    /// The answer's Retry-After, as a delay from now, when it held seconds or a date.
    std::optional<std::chrono::seconds> retryAfter;
    /// Why no answer arrived.
    std::string error;
};

/// Sends requests over http or https with libcurl, one at a time, reusing its connection.
class HttpTransport {
public:
    /// `caBundle`: the PEM file of trusted authorities; empty for the system's store.
    explicit HttpTransport(std::filesystem::path caBundle);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    /// Sends `request` and waits at most `timeout` for the whole exchange; gives up as soon as
    /// `cancelled` is set.
    HttpResponse send(const HttpRequest& request, std::chrono::milliseconds timeout,
                      const std::atomic<bool>& cancelled);

    /// A Retry-After value (delay seconds or an HTTP date) as a delay from `now`.
    static std::optional<std::chrono::seconds> parseRetryAfter(const std::string& value,
                                                               std::chrono::system_clock::time_point now);

private:
    std::filesystem::path caBundle_;
    void* handle_;
};

} // namespace platform::analytics
