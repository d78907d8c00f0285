#pragma once

#include "platform/log/Sink.h"

#include <memory>

namespace platform::log {

/// The process-wide destination of log lines. By default the journal when its socket exists,
/// otherwise standard error.
class Logging {
public:
    static std::shared_ptr<Sink> sink();
    /// Replaces the destination; null restores the default.
    static void setSink(std::shared_ptr<Sink> sink);
    static std::shared_ptr<Sink> makeDefaultSink();
};

} // namespace platform::log
