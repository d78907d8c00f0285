/*
 * Sends the answer to one incoming call back over its connection, at most once, however many
 * copies of the reply share its state.
 */
#include "platform/xpc/Reply.h"

#include "platform/xpc/Connection.h"

namespace platform::xpc {

Reply::Reply(std::weak_ptr<Connection> connection, std::uint64_t callId) : state_(std::make_shared<State>())
{
    state_->connection = std::move(connection);
    state_->callId = callId;
}

void Reply::operator()(Arguments arguments) const
{
    // The exchange sets the flag and returns its old value, so only the first call goes on; a
    // default reply has no state.
    if (!state_ || state_->answered.exchange(true))
        return;
    if (const auto connection = state_->connection.lock())
        connection->sendReply(state_->callId, std::move(arguments));
}

} // namespace platform::xpc
