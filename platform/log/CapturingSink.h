#pragma once

#include "platform/log/Sink.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform::log {

/// Keeps every line in memory, for tests. `CapturingSink::install()` makes one the process's sink
/// until the returned guard goes away.
class CapturingSink final : public Sink {
public:
    void write(const Record& record) override;
    std::vector<Record> records() const;
    /// The texts of the lines of one category, in order.
    std::vector<std::string> texts(const std::string& category) const;
    bool contains(Level level, const std::string& text) const;
    void clear();

    class Installation {
    public:
        explicit Installation(std::shared_ptr<CapturingSink> sink);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;
        CapturingSink& operator*() const { return *sink_; }
        CapturingSink* operator->() const { return sink_.get(); }

    private:
        std::shared_ptr<CapturingSink> sink_;
    };
    static Installation install();

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

} // namespace platform::log
