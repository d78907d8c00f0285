#pragma once

#include "platform/log/Sink.h"

namespace platform::log {

/// Writes `<subsystem>:<category> [<level>] <text>` lines of `least` level and above to standard error.
class StandardErrorSink final : public Sink {
public:
    explicit StandardErrorSink(Level least = Level::debug) : least_(least) {}
    void write(const Record& record) override;

private:
    Level least_;
};

} // namespace platform::log
