#pragma once

#include "platform/log/Sink.h"

namespace platform::log {

/// Writes `<subsystem>:<category> [<level>] <text>` lines to standard error.
class StandardErrorSink final : public Sink {
public:
    void write(const Record& record) override;
};

} // namespace platform::log
