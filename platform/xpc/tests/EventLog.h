#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::xpc::testing {

/// Lines that handlers on other threads record, and a wait for them. The wait gives up after a
/// minute only so that a broken build fails instead of hanging.
class EventLog {
public:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& done)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return done(events_); });
    }

    bool waitFor(const std::string& event)
    {
        return waitUntil([&](const auto& events) { return std::find(events.begin(), events.end(), event) != events.end(); });
    }

    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    int count(const std::string& event) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

} // namespace platform::xpc::testing
