#pragma once

#include "platform/xpc/ConnectionBudget.h"
#include "platform/xpc/ExportedObject.h"
#include "platform/xpc/FrameReader.h"
#include "platform/xpc/HardenedRuntimeCheck.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/ListenerDelegate.h"
#include "platform/xpc/PinnedProcess.h"
#include "platform/xpc/RemoteObjectProxy.h"
#include "platform/xpc/ServiceAddress.h"
#include "platform/posix/UniqueFd.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::xpc {

class SerialQueue;

/// One end of a connection to a service. A client connection is made for a service name and connects
/// lazily with its first message; a listener makes the server end of each accepted connection.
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

    struct AcceptedPeer {
        posix::UniqueFd socket;
        std::optional<PinnedProcess> process;
        pid_t pid = -1;
        uid_t uid = static_cast<uid_t>(-1);
        /// The user the connection counts against in the budget.
        uid_t account = static_cast<uid_t>(-1);
        /// The listener's budget, in which this connection already holds its place.
        std::shared_ptr<ConnectionBudget> budget;
    };
    struct Pending {
        std::vector<ValueKind> replyKinds;
        ReplyHandler reply;
        ErrorHandler error;
    };
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        ErrorHandler error;
    };
    enum class State { suspended, active, invalidated };

    /// The server end of an accepted socket.
    static std::shared_ptr<Connection> accepted(std::string serviceName, AcceptedPeer peer,
                                                std::optional<std::string> listenerRequirement,
                                                std::weak_ptr<ListenerDelegate> delegate);
    Connection(std::string serviceName, AcceptedPeer peer, std::weak_ptr<ListenerDelegate> delegate);

    void send(const std::string& selector, Arguments arguments, ReplyHandler reply, ErrorHandler error);
    void sendReply(std::uint64_t callId, Arguments arguments);

    // On the queue.
    void admit(std::optional<std::string> listenerRequirement, std::weak_ptr<ListenerDelegate> delegate);
    void connect();
    void link();
    void flushOutbox();
    void readAvailable();
    /// Reads what the socket holds; on a verified accepted connection, only bytes the pinned process sent.
    ssize_t receive(std::uint8_t* buffer, std::size_t size);
    /// After each read of an accepted connection: charges its buffered bytes and keeps its deadlines.
    void keepBuffered();
    void awaitDeadline(std::chrono::steady_clock::time_point deadline);
    void deadlinePassed();
    void handle(Frame frame);
    void welcome();
    bool peerStillTrusted();
    void handleCall(Frame frame);
    void handleReply(Frame frame);
    bool verifyPeer(const std::string& requirement);
    /// Tells the peer why it is refused, reports it to the listener's delegate and ends the connection.
    void refuse(const platform::Error& error);
    bool write(const std::vector<std::uint8_t>& bytes);
    /// With the write lock: sends what the socket takes of the unsent bytes; false when it failed.
    bool sendUnsent();
    /// On the queue: sends what it can once the socket drains.
    void flushUnsent();
    /// Gives the connection's place in the listener's budget back, once.
    void releasePlace();
    void interrupt();
    void invalidate(const platform::Error& error);
    void unlink(std::deque<Pending>& failed, std::deque<Outgoing>& unsent);
    /// Answers every waiting and unsent message's error handler with `error`.
    static void fail(const std::deque<Pending>& failed, const std::deque<Outgoing>& unsent, const platform::Error& error);

    const std::string serviceName_;
    const ConnectionOptions options_ = 0;
    const bool accepted_ = false;
    const std::shared_ptr<SerialQueue> queue_;

    std::mutex writeMutex_; // taken before mutex_; held while writing to the socket
    mutable std::mutex mutex_;
    State state_ = State::suspended;
    std::shared_ptr<const Interface> remoteInterface_;
    std::shared_ptr<const Interface> exportedInterface_;
    std::shared_ptr<ExportedObject> exportedObject_;
    std::function<void()> interruptionHandler_;
    std::function<void()> invalidationHandler_;
    std::optional<std::string> requirement_;
    posix::UniqueFd socket_;
    bool linked_ = false;
    /// The service admitted this end (client) or was told so (server): only then may messages pass.
    bool welcomed_ = false;
    bool connecting_ = false;
    std::uint64_t nextCallId_ = 1;
    std::map<std::uint64_t, Pending> pending_;
    /// Under the write lock: bytes the socket has not taken yet.
    std::vector<std::uint8_t> unsent_;
    std::deque<Outgoing> outbox_;

    // Touched on the queue only.
    std::optional<PinnedProcess> peer_;
    std::optional<std::string> verifiedRequirement_;
    HardenedRuntimeCheck runtimeCheck_;
    FrameReader reader_;
    std::optional<std::chrono::steady_clock::time_point> partialFrameSince_;
    std::chrono::steady_clock::time_point lastActivity_;
    bool awaitingDeadline_ = false;
    /// The peer passed the checks since the last read: the frames that read completed may pass.
    bool peerCheckedSinceRead_ = false;
    std::size_t bufferedCharge_ = 0;

    // Of an accepted connection: the listener's budget, released when the connection ends, and its delegate.
    std::shared_ptr<ConnectionBudget> budget_;
    const std::weak_ptr<ListenerDelegate> delegate_;
    std::atomic<bool> placeReleased_{false};

    std::atomic<pid_t> peerPid_{-1};
    std::atomic<uid_t> peerUid_{static_cast<uid_t>(-1)};
    const uid_t budgetAccount_ = static_cast<uid_t>(-1);
};

} // namespace platform::xpc
