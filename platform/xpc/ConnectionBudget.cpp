/*
 * Counts a listener's connections overall and per user, under one mutex. It also tracks the
 * buffered bytes that exceed each connection's own share against a pool that all connections
 * share. admit and release must pair for each uid.
 */
#include "platform/xpc/ConnectionBudget.h"

namespace platform::xpc {

std::optional<std::string> ConnectionBudget::admit(uid_t uid)
{
    std::lock_guard lock(mutex_);
    // The overall limit is checked first, so its reason wins when both limits are reached.
    if (connections_ >= limits_.maximumConnections)
        return "the service holds its most connections";
    // Root's processes may end the service anyway: bounding them protects nothing, and the overall
    // limit still holds.
    auto& mine = byUser_[uid];
    if (uid != 0 && mine >= limits_.maximumConnectionsPerUser)
        return "the user holds the most connections one user may";
    ++mine;
    ++connections_;
    return std::nullopt;
}

void ConnectionBudget::release(uid_t uid)
{
    std::lock_guard lock(mutex_);
    --connections_;
    const auto found = byUser_.find(uid);
    // The entry is erased at zero, so the map holds only users that have connections.
    if (found != byUser_.end() && --found->second == 0)
        byUser_.erase(found);
}

std::size_t ConnectionBudget::sharedPart(std::size_t bytes) const
{
    // For example, with a 64-byte own share, 100 buffered bytes charge 36 to the pool, and 50
    // charge nothing.
    return bytes > limits_.bufferedBytesPerConnection ? bytes - limits_.bufferedBytesPerConnection : 0;
}

bool ConnectionBudget::rebuffer(std::size_t held, std::size_t wanted)
{
    std::lock_guard lock(mutex_);
    // The old charge is removed before the new one is tested, so a connection that shrinks always
    // fits and one that grows competes only with the others.
    const std::size_t without = sharedBytes_ - sharedPart(held);
    if (without + sharedPart(wanted) > limits_.sharedBufferedBytes)
        return false;
    sharedBytes_ = without + sharedPart(wanted);
    return true;
}

} // namespace platform::xpc
