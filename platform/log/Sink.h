#pragma once

#include "platform/log/Level.h"

#include <span>
#include <string>

namespace platform::log {

/// One line as it is kept: private values already redacted.
struct Record {
    Level level;
    std::string subsystem;
    std::string category;
    std::string text;
};

/// Where log lines go.
class Sink {
public:
    virtual ~Sink() = default;
    /// Takes one line; may be called from any thread.
    virtual void write(const Record& record) = 0;
    /// Takes several lines in their order; a sink that can hand them over at once does.
    virtual void writeAll(std::span<const Record> records)
    {
        for (const Record& record : records)
            write(record);
    }
    /// Returns once every line taken before has been handed on; a sink that sends in the
    /// background waits for it.
    virtual void flush() {}
};

} // namespace platform::log
