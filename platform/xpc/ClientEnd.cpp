/*
 * Makes the client end's link to its service. When the connection is resumed with messages
 * waiting, or a message later wants a link, a connect is posted to the connection's queue. It
 * opens the service socket, handing over the code-signing requirement. It then records the peer's
 * pid and uid, attaches the socket to the channel and watches it. A welcome opens the channel, and
 * the end of the stream interrupts the connection.
 */
#include "platform/xpc/ClientEnd.h"

#include "platform/xpc/Connection.h"
#include "platform/xpc/PeerTrust.h"
#include "platform/xpc/SerialQueue.h"

#include <sys/socket.h>

namespace platform::xpc {

ClientEnd::ClientEnd(Connection& connection, ConnectionOptions options) : connection_(connection), options_(options) {}

void ClientEnd::resumed(bool messagesWait)
{
    if (messagesWait)
        linkWanted();
}

void ClientEnd::linkWanted()
{
    // The shared pointer keeps the connection, which owns this end, alive until the posted connect
    // runs; `this` alone could dangle by then.
    connection_.queue_->post([self = connection_.shared_from_this(), this] { connect(); });
}

void ClientEnd::connect()
{
    // A connection invalidated between the post and the run must not open a socket.
    if (connection_.channel_.ended())
        return;
    posix::UniqueFd socket;
    try {
        socket = connectToService(connection_.serviceName_, options_, connection_.codeSigningRequirement());
    } catch (const platform::Error& error) {
        // A failed connect ends the connection for good rather than interrupting it.
        connection_.invalidate(error);
        return;
    }
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // When the credentials cannot be read, the pid and uid stay at -1.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
        connection_.peerPid_ = credentials.pid;
        connection_.peerUid_ = credentials.uid;
    }
    // Nothing is sent before the service's welcome says it admitted this process.
    if (connection_.channel_.attach(std::move(socket)))
        connection_.watchSocket();
}

ssize_t ClientEnd::receive(std::uint8_t* buffer, std::size_t size)
{
    // MSG_DONTWAIT keeps the queue from blocking; an EAGAIN here is ignored by readAvailable.
    return ::recv(connection_.channel_.socket(), buffer, size, MSG_DONTWAIT);
}

bool ClientEnd::welcomed()
{
    return connection_.channel_.open();
}

void ClientEnd::streamEnded()
{
    connection_.interrupt();
}

} // namespace platform::xpc
