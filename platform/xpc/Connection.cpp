/*
 * Runs one connection on its serial queue and delegates the client or service specifics to its
 * ConnectionEnd. Setters store configuration under `mutex_`, and `send` validates a call against
 * the remote interface before handing it to the FrameChannel. Each readable event flows through
 * readAvailable, then handle, then handleCall or handleReply. Any protocol breach ends in
 * invalidate. A lost link goes through interrupt, which keeps the handlers so that the next
 * message can link again. Invalidation fails the waiting calls and drops the handlers and the
 * exported object.
 */
#include "platform/xpc/Connection.h"

#include "platform/xpc/AcceptedPeer.h"
#include "platform/xpc/ClientEnd.h"
#include "platform/xpc/ConnectionErrors.h"
#include "platform/xpc/ConnectionLimits.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/SerialQueue.h"
#include "platform/xpc/ServiceEnd.h"

#include <cerrno>
#include <stdexcept>

namespace platform::xpc {

Connection::Connection(std::string machServiceName, ConnectionOptions options)
    : serviceName_(std::move(machServiceName)), queue_(SerialQueue::create()),
      channel_(queue_, ConnectionLimits{}.unsentBytesPerConnection), end_(std::make_unique<ClientEnd>(*this, options))
{
}

// Used only by accepted, which sets `end_` right after construction; until then the connection has
// no end.
Connection::Connection(std::string serviceName, posix::UniqueFd socket, std::size_t unsentLimit)
    : serviceName_(std::move(serviceName)), queue_(SerialQueue::create()), channel_(queue_, unsentLimit, std::move(socket))
{
}

Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::accepted(std::string serviceName, AcceptedPeer peer,
                                                 std::optional<std::string> listenerRequirement,
                                                 std::weak_ptr<ListenerDelegate> delegate)
{
    const std::size_t unsentLimit = peer.budget->limits().unsentBytesPerConnection;
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<Connection> connection(new Connection(std::move(serviceName), std::move(peer.socket), unsentLimit));
    connection->peerPid_ = peer.pid;
    connection->peerUid_ = peer.uid;
    auto end = std::make_unique<ServiceEnd>(*connection, std::move(peer), std::move(delegate));
    ServiceEnd& service = *end;
    connection->end_ = std::move(end);
    // Admission runs on the queue, not on the listener's thread. Capturing `connection` keeps
    // alive the connection that owns `service`, so the reference stays valid.
    connection->queue_->post([connection, &service, requirement = std::move(listenerRequirement)] { service.admit(requirement); });
    return connection;
}

void Connection::setRemoteObjectInterface(Interface interface)
{
    std::lock_guard lock(mutex_);
    // The interfaces are held as shared pointers to const, so `send` and handleCall can copy one
    // under the lock and use it after releasing the lock. A later setter does not disturb a use
    // already under way.
    remoteInterface_ = std::make_shared<const Interface>(std::move(interface));
}

void Connection::setExportedInterface(Interface interface)
{
    std::lock_guard lock(mutex_);
    exportedInterface_ = std::make_shared<const Interface>(std::move(interface));
}

void Connection::setExportedObject(std::shared_ptr<ExportedObject> object)
{
    std::lock_guard lock(mutex_);
    exportedObject_ = std::move(object);
}

void Connection::setInterruptionHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    interruptionHandler_ = std::move(handler);
}

void Connection::setInvalidationHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    invalidationHandler_ = std::move(handler);
}

void Connection::setCodeSigningRequirement(std::string requirement)
{
    std::lock_guard lock(mutex_);
    requirement_ = std::move(requirement);
}

std::optional<std::string> Connection::codeSigningRequirement() const
{
    std::lock_guard lock(mutex_);
    return requirement_;
}

RemoteObjectProxy Connection::remoteObjectProxy()
{
    return RemoteObjectProxy(shared_from_this(), nullptr);
}

RemoteObjectProxy Connection::remoteObjectProxyWithErrorHandler(ErrorHandler handler)
{
    return RemoteObjectProxy(shared_from_this(), std::move(handler));
}

void Connection::resume()
{
    // The end is told only when resume yields a value; linkWanted means messages sent before
    // resuming are waiting for a link.
    if (const auto resumed = channel_.resume())
        end_->resumed(*resumed == FrameChannel::Sent::linkWanted);
}

void Connection::invalidate()
{
    // Posted so that invalidation, like every handler, runs on the queue.
    queue_->post([self = shared_from_this()] {
        self->invalidate(connectionInvalid(self->serviceName_, "it was invalidated by its owner"));
    });
}

void Connection::send(const std::string& selector, Arguments arguments, ReplyHandler reply, ErrorHandler error)
{
    std::shared_ptr<const Interface> interface;
    {
        std::lock_guard lock(mutex_);
        interface = remoteInterface_;
    }
    // These checks throw to the caller synchronously, before anything is queued. For example, a
    // method that declares a reply, called without a reply handler, throws "needs a reply block".
    if (!interface)
        throw std::invalid_argument("the connection to " + serviceName_ + " has no remote interface");
    const MethodSignature* method = interface->method(selector);
    if (method == nullptr)
        throw std::invalid_argument(interface->protocolName() + " has no method " + selector);
    if (!Interface::matches(method->arguments, arguments))
        throw std::invalid_argument("the arguments do not match " + selector);
    if (method->reply.has_value() != static_cast<bool>(reply))
        throw std::invalid_argument(selector + (reply ? " takes no reply block" : " needs a reply block"));

    switch (channel_.sendCall(Frame{FrameType::call, selector, 0, std::move(arguments)}, method->reply, std::move(reply), error)) {
    case FrameChannel::Sent::passed:
        return;
    case FrameChannel::Sent::linkWanted:
        end_->linkWanted();
        return;
    case FrameChannel::Sent::ended:
        // The error is posted rather than called here, so the error handler always runs on the
        // queue.
        if (error)
            queue_->post([error, failure = connectionInvalid(serviceName_, "it was invalidated earlier")] { error(failure); });
        return;
    }
}

void Connection::sendReply(std::uint64_t callId, Arguments arguments)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodeFrame(Frame{FrameType::reply, {}, callId, std::move(arguments)});
    } catch (const FrameError& error) {
        // An answer that cannot be sent must not leave the caller waiting forever.
        queue_->post([self = shared_from_this(), reason = std::string(error.what())] {
            self->invalidate(connectionInvalid(self->serviceName_, reason));
        });
        return;
    }
    // A reply is dropped when the channel is not open.
    channel_.sendIfOpen(bytes);
}

bool Connection::watchSocket()
{
    try {
        // The watch holds a shared pointer, which keeps the connection alive while its socket is
        // watched.
        queue_->watch(channel_.socket(), [self = shared_from_this()] { self->readAvailable(); });
    } catch (const platform::Error& error) {
        invalidate(connectionInvalid(serviceName_, error.description()));
        return false;
    }
    return true;
}

void Connection::readAvailable()
{
    // Handling a frame can end the link and, with it, the watch's reference; `self` holds the
    // connection until this method returns.
    auto self = shared_from_this();
    channel_.flushUnsent();
    std::uint8_t buffer[64 * 1024];
    const ssize_t count = end_->receive(buffer, sizeof buffer);
    // EAGAIN and EINTR are empty wakeups. EPERM is what receive reports when it refused the peer,
    // so nothing more is read.
    if (count < 0 && (errno == EPERM || errno == EAGAIN || errno == EINTR))
        return;
    // A zero or failed read ends the stream. If it ends inside a frame, the peer broke the
    // protocol; if it ends between frames, the end decides, and the client interrupts.
    if (count <= 0) {
        if (channel_.holdsPartialFrame())
            invalidate(connectionInvalid(serviceName_, "the peer cut a frame short"));
        else
            end_->streamEnded();
        return;
    }
    channel_.append(buffer, static_cast<std::size_t>(count));
    if (!end_->received())
        return;
    try {
        // The loop stops once the link is gone, for example after a refusal invalidated the
        // connection, so the frames left in the buffer are not handled.
        while (channel_.linked()) {
            auto frame = channel_.nextFrame();
            if (!frame)
                break;
            handle(std::move(*frame));
        }
    } catch (const FrameError& error) {
        // Any malformed frame ends the connection for good.
        invalidate(connectionInvalid(serviceName_, error.what()));
        return;
    }
    end_->readHandled();
}

void Connection::handle(Frame frame)
{
    // A refusal is honoured before mayHandle; its first argument carries the error that ends the
    // connection.
    if (frame.type == FrameType::refusal) {
        invalidate(frame.arguments.front().error());
        return;
    }
    // When the end refuses the frame, it is dropped without a word.
    if (!end_->mayHandle())
        return;
    if (frame.type == FrameType::welcome) {
        if (!end_->welcomed())
            invalidate(connectionInvalid(serviceName_, "the peer sent a welcome out of turn"));
        return;
    }
    // Calls and replies that arrive before the welcome end the connection.
    if (!channel_.isOpen()) {
        invalidate(connectionInvalid(serviceName_, "the service sent a message before its welcome"));
        return;
    }
    if (frame.type == FrameType::call)
        handleCall(std::move(frame));
    else
        handleReply(std::move(frame));
}

void Connection::handleCall(Frame frame)
{
    std::shared_ptr<const Interface> interface;
    std::shared_ptr<ExportedObject> object;
    {
        std::lock_guard lock(mutex_);
        interface = exportedInterface_;
        object = exportedObject_;
    }
    // With no exported interface, every selector counts as unknown.
    const MethodSignature* method = interface ? interface->method(frame.selector) : nullptr;
    if (method == nullptr) {
        invalidate(connectionInvalid(serviceName_, "the peer sent the unknown selector " + frame.selector));
        return;
    }
    // A nonzero callId means the caller waits for a reply; it must agree with whether the method
    // declares one. For example, a method with a reply whose frame carries callId 0 ends the
    // connection.
    if (!Interface::matches(method->arguments, frame.arguments) || method->reply.has_value() != (frame.callId != 0)) {
        invalidate(connectionInvalid(serviceName_, "the peer sent arguments that do not match " + frame.selector));
        return;
    }
    if (!object) {
        invalidate(connectionInvalid(serviceName_, "no object is exported for " + frame.selector));
        return;
    }
    // Reply holds only a weak reference, so a reply kept after the connection is gone does not
    // keep it alive. A call id of 0 gives an empty Reply.
    Reply reply = frame.callId != 0 ? Reply(weak_from_this(), frame.callId) : Reply();
    object->invoke(frame.selector, frame.arguments, std::move(reply));
}

void Connection::handleReply(Frame frame)
{
    // takeCall removes the entry, so a second reply for the same id finds nothing and ends the
    // connection.
    const auto call = channel_.takeCall(frame.callId);
    if (!call || !call->reply) {
        invalidate(connectionInvalid(serviceName_, "the peer answered a message that waits for nothing"));
        return;
    }
    if (!Interface::matches(call->replyKinds, frame.arguments)) {
        // The caller learns of the reply-invalid error first; invalidation then fails the calls
        // still waiting.
        if (call->error)
            call->error(connectionReplyInvalid(serviceName_, "its arguments do not match the method"));
        invalidate(connectionInvalid(serviceName_, "the peer sent a reply that does not match its method"));
        return;
    }
    call->reply(frame.arguments);
}

void Connection::interrupt()
{
    auto self = shared_from_this();
    // Unlike invalidate, this keeps the handlers and the exported object, so a later link works as
    // before.
    const auto dropped = channel_.unlink();
    end_->unlinked();
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = interruptionHandler_;
    }
    // Waiting calls fail with the interrupted error before the interruption handler runs.
    dropped.fail(connectionInterrupted(serviceName_));
    if (handler)
        handler();
}

void Connection::invalidate(const platform::Error& error)
{
    auto self = shared_from_this();
    const auto dropped = channel_.end();
    // An empty result returns at once, so this call neither runs nor drops the handlers.
    if (!dropped)
        return;
    end_->unlinked();
    // The handlers and the exported object are dropped here, which breaks the cycles they often
    // make with their owners.
    std::function<void()> interruption;
    std::function<void()> invalidation;
    std::shared_ptr<ExportedObject> object;
    {
        std::lock_guard lock(mutex_);
        // The interruption handler is swapped out and never called; the locals are destroyed after
        // the lock is released, so their destructors run outside `mutex_`.
        interruption.swap(interruptionHandler_);
        invalidation.swap(invalidationHandler_);
        object.swap(exportedObject_);
    }
    // Waiting calls get the error before the invalidation handler runs.
    dropped->fail(error);
    if (invalidation)
        invalidation();
}

} // namespace platform::xpc
