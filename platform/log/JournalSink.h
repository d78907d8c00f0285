#pragma once

#include "platform/log/Sink.h"

#include <string>
#include <string_view>

namespace platform::log {

/// Writes each line to the systemd journal through its native datagram protocol, with the fields
/// MESSAGE, PRIORITY, SUBSYSTEM, CATEGORY and SYSLOG_IDENTIFIER. A line too large for one datagram
/// travels in a sealed memory file, as the journal accepts. Lines that cannot be sent are dropped.
class JournalSink final : public Sink {
public:
    static constexpr const char* defaultSocket = "/run/systemd/journal/socket";

    explicit JournalSink(std::string socketPath = defaultSocket);
    ~JournalSink() override;
    JournalSink(const JournalSink&) = delete;
    JournalSink& operator=(const JournalSink&) = delete;

    void write(const Record& record) override;
    /// Whether a journal listens on this machine.
    static bool available();

    /// The datagram for one record: `NAME=value\n` per field, or the length-prefixed form for a value
    /// holding a line feed.
    static std::string encode(const Record& record, std::string_view identifier);

private:
    bool sendDatagram(const std::string& message) const;
    void sendInMemoryFile(const std::string& message) const;

    std::string socketPath_;
    int socket_;
};

} // namespace platform::log
