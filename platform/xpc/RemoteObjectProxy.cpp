/*
 * Forwards each send to the held connection, always with the error handler fixed when the proxy
 * was made, so one handler covers every message.
 */
#include "platform/xpc/RemoteObjectProxy.h"

#include "platform/xpc/Connection.h"

namespace platform::xpc {

RemoteObjectProxy::RemoteObjectProxy(std::shared_ptr<Connection> connection, ErrorHandler errorHandler)
    : connection_(std::move(connection)), errorHandler_(std::move(errorHandler))
{
}

void RemoteObjectProxy::send(const std::string& selector, Arguments arguments, ReplyHandler reply) const
{
    connection_->send(selector, std::move(arguments), std::move(reply), errorHandler_);
}

} // namespace platform::xpc
