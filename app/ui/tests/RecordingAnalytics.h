#pragma once

#include "app/services/analytics/SegmentAnalyticsProtocol.h"
#include "app/services/analytics/SegmentTrackerProtocol.h"

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app::testing {

/// A tracker that keeps the names and properties of the events sent through it.
class RecordingTracker final : public SegmentTrackerProtocol {
public:
    void trackEvent(const std::string& name, const std::optional<nlohmann::ordered_json>& properties) override
    {
        events.emplace_back(name, properties.value_or(nlohmann::ordered_json()));
    }

    std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
};

/// An analytics client whose flush completes from another thread after `flushDuration`, or never
/// when `flushCompletes` is false.
class RecordingAnalytics final : public SegmentAnalyticsProtocol {
public:
    ~RecordingAnalytics() override
    {
        for (auto& thread : threads_)
            thread.join();
    }

    void track(const std::string& name, const std::optional<nlohmann::ordered_json>&) override
    {
        std::lock_guard lock(mutex_);
        tracked.push_back(name);
    }

    void flush(std::function<void()> completion) override
    {
        std::lock_guard lock(mutex_);
        ++flushes;
        if (!flushCompletes) {
            pending_.push_back(std::move(completion));
            return;
        }
        threads_.emplace_back([completion = std::move(completion), duration = flushDuration] {
            std::this_thread::sleep_for(duration);
            completion();
        });
    }

    /// Completes the flushes that were held back, as a client does when it goes away.
    void completeHeldFlushes()
    {
        std::lock_guard lock(mutex_);
        for (auto& completion : pending_)
            completion();
        pending_.clear();
    }

    bool flushCompletes = true;
    std::chrono::milliseconds flushDuration{0};
    int flushes = 0;
    std::vector<std::string> tracked;

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<std::function<void()>> pending_;
};

} // namespace app::testing
