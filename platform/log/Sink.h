#pragma once

#include "platform/log/Level.h"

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
};

} // namespace platform::log
