#pragma once

#include "platform/log/BackgroundWriter.h"
#include "platform/log/Sink.h"
#include "platform/posix/UniqueFd.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

/// Writes each line to the systemd journal through its native datagram protocol, with the fields
/// MESSAGE, PRIORITY, SUBSYSTEM, CATEGORY and SYSLOG_IDENTIFIER. A line too large for one datagram
/// travels in a sealed memory file, as the journal accepts. Lines that cannot be sent are dropped.
/// Lines are sent by a thread of the sink's own (`BackgroundWriter`), so that logging costs the
/// caller no system call and lines logged close together go in one `sendmmsg`.
class JournalSink final : public Sink {
public:
    static constexpr const char* defaultSocket = "/run/systemd/journal/socket";

    explicit JournalSink(std::string socketPath = defaultSocket);
    ~JournalSink() override;
    JournalSink(const JournalSink&) = delete;
    JournalSink& operator=(const JournalSink&) = delete;

    void write(const Record& record) override;
    void writeAll(std::span<const Record> records) override;
    void flush() override;
    /// Whether a journal listens on this machine.
    static bool available();

    /// The datagram for one record: `NAME=value\n` per field, or the length-prefixed form for a value
    /// holding a line feed.
    static std::string encode(const Record& record, std::string_view identifier);

private:
    /// Sends the lines' datagrams with one system call where they fit.
    void sendAll(std::span<const Record> records) const;
    bool sendDatagram(const std::string& message) const;
    /// Sends one message the way a single line goes, a memory file when it is too large.
    void send(const std::string& message) const;
    void sendInMemoryFile(const std::string& message) const;

    std::string socketPath_;
    posix::UniqueFd socket_;
    std::unique_ptr<BackgroundWriter> writer_;
};

} // namespace platform::log
