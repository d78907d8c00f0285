#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace platform::analytics::testing {

/// One request as the collector saw it, with the status it answered.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;
    std::string body;
    int status = 0;
    std::chrono::steady_clock::time_point time;

    std::string header(const std::string& name) const;
    nlohmann::json json() const { return nlohmann::json::parse(body); }
};

/// How the collector answers one request.
struct Answer {
    int status = 200;
    std::map<std::string, std::string> headers;
    /// Hold the request unanswered until the collector stops.
    bool hang = false;
};

/// A loopback HTTP (or HTTPS) server standing in for the tracking service; records every request.
class Collector {
public:
    struct Tls {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    /// Listens on 127.0.0.1, on `port` or on a free one when it is 0.
    explicit Collector(int port = 0, std::optional<Tls> tls = std::nullopt);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    int port() const { return port_; }
    /// Decides the answer to the request with the given index (0 for the first).
    void answer(std::function<Answer(std::size_t index)> answerer);

    std::vector<ReceivedRequest> requests() const;
    /// The events of every request answered with a 2xx, in arrival order.
    std::vector<nlohmann::json> deliveredEvents() const;
    /// Waits (at most a generous bound) until `count` events were delivered; false otherwise.
    bool waitForDelivered(std::size_t count) const;
    /// Waits until `count` requests arrived.
    bool waitForRequests(std::size_t count) const;
    /// The most requests that were in progress at the same moment.
    std::size_t mostConcurrent() const;

private:
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::function<Answer(std::size_t)> answerer_;
    std::vector<ReceivedRequest> requests_;
    std::size_t delivered_ = 0;
    std::size_t inProgress_ = 0;
    std::size_t mostConcurrent_ = 0;
    bool stopping_ = false;
};

/// Waits for a condition that another thread makes true, up to a bound far above any normal run.
bool eventually(const std::function<bool()>& condition);

} // namespace platform::analytics::testing
