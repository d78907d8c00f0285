#pragma once

#include "platform/log/Sink.h"

namespace platform::log {

/// Writes each line to the systemd journal with the fields SUBSYSTEM, CATEGORY and PRIORITY.
class JournalSink final : public Sink {
public:
    void write(const Record& record) override;
    /// Whether a journal listens on this machine.
    static bool available();
};

} // namespace platform::log
