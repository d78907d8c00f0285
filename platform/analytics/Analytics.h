#pragma once

#include "platform/analytics/Configuration.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::analytics {

class DiskQueue;
class EventFactory;
class Uploader;

/// A client of the Segment HTTP tracking service. Events are stored on disk as they are tracked
/// and uploaded in batches by the client's own thread; no events of its own are generated.
class Analytics {
public:
    /// Largest serialised event; a larger one is dropped.
    static constexpr std::size_t maxEventBytes = 32 * 1024;
    /// Largest request body of one batch, in bytes as sent: the service refuses more than 500 KB,
    /// and its own clients keep this margin below that.
    static constexpr std::size_t maxBatchBytes = 475'000;

    /// Throws std::invalid_argument without a write key or when the application identifier cannot
    /// name a folder. Several clients, in one process or several, may share one application's queue.
    explicit Analytics(Configuration configuration);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    /// Records one event; any thread. Returns once the event is on disk, never waiting on the network.
    void track(const std::string& name, const std::optional<nlohmann::ordered_json>& properties = std::nullopt);
    /// Uploads every queued event now; `completion` runs on the client's thread once that has
    /// ended, whatever the outcome, at most about one request timeout later.
    void flush(std::function<void()> completion);

private:
    std::size_t flushAt_;
    std::unique_ptr<DiskQueue> queue_;
    std::unique_ptr<EventFactory> events_;
    std::unique_ptr<Uploader> uploader_;
};

} // namespace platform::analytics
