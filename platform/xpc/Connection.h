#pragma once

#include "platform/xpc/ExportedObject.h"
#include "platform/xpc/FrameChannel.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/RemoteObjectProxy.h"
#include "platform/xpc/ServiceAddress.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::xpc {

class ConnectionEnd;
class SerialQueue;
struct AcceptedPeer;

/// One end of a connection to a service. A client connection is made for a service name and connects
/// lazily with its first message; a listener makes the service end of each accepted connection.
/// Configure it (interfaces, exported object, handlers, requirement), then resume it. Its messages,
/// replies and handlers run on its own serial queue. While it is linked to a peer it keeps itself
/// alive; once invalidated it drops its handlers and exported object.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(std::string machServiceName, ConnectionOptions options);
    virtual ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& serviceName() const { return serviceName_; }

    void setRemoteObjectInterface(Interface interface);
    void setExportedInterface(Interface interface);
    void setExportedObject(std::shared_ptr<ExportedObject> object);
    void setInterruptionHandler(std::function<void()> handler);
    void setInvalidationHandler(std::function<void()> handler);
    /// The requirement the peer's code must satisfy before any message passes, in either direction.
    void setCodeSigningRequirement(std::string requirement);

    RemoteObjectProxy remoteObjectProxy();
    RemoteObjectProxy remoteObjectProxyWithErrorHandler(ErrorHandler handler);

    /// Starts delivering; messages sent before wait until then.
    void resume();
    void activate() { resume(); }
    /// Ends the connection for good: waiting replies get the invalid error, then the invalidation handler runs.
    void invalidate();

    /// The peer's process, once linked (-1 before).
    pid_t processIdentifier() const { return peerPid_; }
    /// The peer's user, once linked (-1 before).
    uid_t effectiveUserIdentifier() const { return peerUid_; }

private:
    friend class Listener;
    friend class Reply;
    friend class RemoteObjectProxy;
    friend class ClientEnd;
    friend class ServiceEnd;

    /// The service end of an accepted socket; it admits the peer on its queue.
    static std::shared_ptr<Connection> accepted(std::string serviceName, AcceptedPeer peer,
                                                std::optional<std::string> listenerRequirement,
                                                std::weak_ptr<ListenerDelegate> delegate);
    Connection(std::string serviceName, posix::UniqueFd socket, std::size_t unsentLimit);

    void send(const std::string& selector, Arguments arguments, ReplyHandler reply, ErrorHandler error);
    void sendReply(std::uint64_t callId, Arguments arguments);
    std::optional<std::string> codeSigningRequirement() const;

    // On the queue.
    /// Reads the linked socket as it becomes readable; false (and invalidated) when it cannot be watched.
    bool watchSocket();
    void readAvailable();
    void handle(Frame frame);
    void handleCall(Frame frame);
    void handleReply(Frame frame);
    void interrupt();
    void invalidate(const platform::Error& error);

    const std::string serviceName_;
    const std::shared_ptr<SerialQueue> queue_;
    FrameChannel channel_;
    std::unique_ptr<ConnectionEnd> end_;

    mutable std::mutex mutex_;
    std::shared_ptr<const Interface> remoteInterface_;
    std::shared_ptr<const Interface> exportedInterface_;
    std::shared_ptr<ExportedObject> exportedObject_;
    std::function<void()> interruptionHandler_;
    std::function<void()> invalidationHandler_;
    std::optional<std::string> requirement_;

    std::atomic<pid_t> peerPid_{-1};
    std::atomic<uid_t> peerUid_{static_cast<uid_t>(-1)};
};

} // namespace platform::xpc
