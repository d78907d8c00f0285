#pragma once

#include "platform/xpc/ConnectionEnd.h"
#include "platform/xpc/ServiceAddress.h"

namespace platform::xpc {

class Connection;

/// The end that connects to a service: lazily, when a message waits, checking the service before
/// anything is sent, and sending nothing before the service's welcome. A service that goes away
/// interrupts the connection; the next message connects again.
class ClientEnd final : public ConnectionEnd {
public:
    ClientEnd(Connection& connection, ConnectionOptions options);

    void resumed(bool messagesWait) override;
    void linkWanted() override;
    ssize_t receive(std::uint8_t* buffer, std::size_t size) override;
    bool welcomed() override;
    void streamEnded() override;

private:
    void connect();

    Connection& connection_;
    const ConnectionOptions options_;
};

} // namespace platform::xpc
